/*
 * Gives the update tests their surroundings: a fresh folder tree, the library loaded at run time,
 * a new signing key and a local HTTP server. Publish builds the packages, cuts them into pieces
 * and writes the manifest, which PublishManifestText encodes and signs; RunUpdate then lets the
 * library fetch it all from the server. The test's thread and the server's handler share the
 * served, failing and requested paths, so each access holds mutex_. SetUp must have stored the key
 * and started the server before a release is published.
 */
#include "updater_fixture.h"

#include <dlfcn.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>

#include "platform/registry.h"
#include "updater/lib/codec/text_codec.h"
#include "updater/lib/signing/manifest_signature.h"
#include "whole_files.h"

extern char** environ;

namespace yfb::testing {
namespace {

// Reads little-endian whatever the byte order of the host. The cast to unsigned char stops bytes
// from 0x80 up from being sign-extended over the higher ones. The caller must make sure that four
// bytes are there.
std::uint32_t Read32(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
  return value;
}

void Write32(std::string& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// Inserts the next-cabinet names after the 36-byte header of a gcab cabinet
// and moves every offset behind them: a readable cabinet that continues.
std::string MarkAsContinued(std::string cabinet) {
  // Joined from parts because a literal with a zero inside would be cut there. The result has 8 +
  // 1 + 5 + 1 = 15 bytes, and every offset below grows by that much.
  const std::string names = std::string("next.cab") + '\0' + "disk2" + '\0';
  const std::uint16_t folders = static_cast<unsigned char>(cabinet[26]) | (cabinet[27] << 8);
  Write32(cabinet, 8, Read32(cabinet, 8) + static_cast<std::uint32_t>(names.size()));
  // The offset of the file table. With one folder entry it is 36 + 8 = 44 and becomes 59.
  Write32(cabinet, 16, Read32(cabinet, 16) + static_cast<std::uint32_t>(names.size()));
  cabinet[30] = static_cast<char>(cabinet[30] | 0x02);
  for (std::uint16_t f = 0; f < folders; ++f)
    Write32(cabinet, 36 + 8 * f, Read32(cabinet, 36 + 8 * f) + static_cast<std::uint32_t>(names.size()));
  // Must come last: until here the folder entries still start at byte 36, where the loop patches
  // them.
  cabinet.insert(36, names);
  return cabinet;
}

// Takes the words by value because argv needs writable strings, which stay put until the child has
// ended. The first word must be a path, as posix_spawn does not search PATH. Returns -1 when the
// program cannot be started or does not exit normally.
int Spawn(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadBytes(const fs::path& file) { return lanternix::testing::FileBytes(file); }
using lanternix::testing::WriteBytes;

}  // namespace

// Records the code before answering, so a refused code is in the list too. The lock is needed
// because a background run reports from another thread than the one that reads the list.
bool RecordingCallback::OnProgress(const char*, std::uint32_t, std::uint32_t, std::uint32_t code) {
  std::lock_guard lock(mutex_);
  progress_.push_back(code);
  return code != refuseProgressCode;
}

bool RecordingCallback::OnConfirm(std::uint32_t kind, const char* text) {
  ++confirmations_;
  confirmKind_ = kind;
  // Only whether there was a text is kept; the pointer is not used after the call.
  confirmHadText_ = text != nullptr;
  return confirmAnswer;
}

void RecordingCallback::OnFinish(std::uint32_t code) {
  std::lock_guard lock(mutex_);
  finishes_.push_back(code);
}

void* RecordingCallback::GetOwnerWindow() { return nullptr; }
bool RecordingCallback::OnRegistered(const char*) { return true; }

std::vector<std::uint32_t> RecordingCallback::progressCodes() const {
  std::lock_guard lock(mutex_);
  return progress_;
}

std::vector<std::uint32_t> RecordingCallback::finishes() const {
  std::lock_guard lock(mutex_);
  return finishes_;
}

void UpdaterTest::SetUp() {
  const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  // The folder is named after the test, so tests do not share files, and remains of an earlier run
  // are removed first. HOME must be set. The install folder is left uncreated, so a first update
  // starts without one.
  root_ = fs::path(std::getenv("HOME")) / ("flow-" + name);
  fs::remove_all(root_);
  installDir_ = root_ / "app";
  systemDir_ = root_ / "system";
  stagingDir_ = root_ / "staging";
  fs::create_directories(systemDir_);
  fs::create_directories(stagingDir_);

  // RTLD_NOW makes an unresolved symbol fail here rather than in the middle of a test.
  library_ = dlopen(LANTERNIX_BIN_DIR "/YFBUpdate.so", RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(library_, nullptr) << dlerror();
  startUpdate = reinterpret_cast<StartUpdateFn>(dlsym(library_, "StartUpdate"));
  synchStartUpdate = reinterpret_cast<SynchStartUpdateFn>(dlsym(library_, "SynchStartUpdate"));
  synchDeleteAllFile = reinterpret_cast<SynchDeleteAllFileFn>(dlsym(library_, "SynchDeleteAllFile"));
  repairAFile = reinterpret_cast<RepairAFileFn>(dlsym(library_, "RepairAFile"));
  getUpdateInfo = reinterpret_cast<GetUpdateInfoFn>(dlsym(library_, "GetUpdateInfo"));
  deleteAFolder = reinterpret_cast<DeleteAFolderFn>(dlsym(library_, "DeleteAFolder"));
  reMoveInstallInfo = reinterpret_cast<ReMoveInstallInfoFn>(dlsym(library_, "ReMoveInstallInfo"));
  replaceAFile = reinterpret_cast<ReplaceAFileFn>(dlsym(library_, "ReplaceAFile"));
  ASSERT_TRUE(startUpdate && synchStartUpdate && synchDeleteAllFile && repairAFile && getUpdateInfo && deleteAFolder &&
              reMoveInstallInfo && replaceAFile);

  namespace p = lanternix::platform;
  const SigningKeys keys = GenerateSigningKeys();
  secretKey_ = keys.secretKey;
  // Publish signs with the matching secret key, so this must be stored before an update can accept
  // the manifest.
  ASSERT_TRUE(StoreTrustedPublicKey(keys.publicKey));
  p::Registry::User().WriteString(p::Hive::LocalMachine, "Software\\Tolu\\YFBUpdate", "SystemFolder",
                                  systemDir_.string());

  server_.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    // Recorded before the path is looked up, so requests answered with 500 or 404 are in the log
    // as well; the resumption test counts on that. A failing path wins over a served one.
    requests_.push_back(request.path);
    if (failing_.count(request.path)) {
      response.status = 500;
      return;
    }
    const auto found = served_.find(request.path);
    if (found == served_.end()) {
      response.status = 404;
      return;
    }
    response.set_content(found->second, "application/octet-stream");
  });
  server_.Start();
}

void UpdaterTest::TearDown() {
  // The handler uses members of this object, so the server has to stop before they go away.
  server_.Stop();
  // The library stays loaded: an update thread may only end with the process.
  std::error_code ignored;
  fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(root_, ignored);
}

// Three pieces of core.cab are /pkg/core.cab0 to /pkg/core.cab2, while a package in one piece has
// no number, as in /pkg/readme.txt. Publish and the tests' FailPath calls both use this, so they
// name the same path.
std::string UpdaterTest::PiecePath(const PackageSpec& package, std::uint32_t piece) const {
  const std::string base = "/pkg/" + package.name + "." + package.type;
  return package.pieces > 1 ? base + std::to_string(piece) : base;
}

std::string UpdaterTest::BuildPackage(const PackageSpec& package, std::string& hash) {
  std::string bytes;
  if (package.type == "cab") {
    const fs::path folder = stagingDir_ / package.name;
    fs::remove_all(folder);
    std::vector<std::string> argv = {"/usr/bin/gcab", "-c", "-n", (folder / (package.name + ".cab")).string()};
    for (const FileSpec& file : package.files) {
      WriteBytes(folder / "in" / file.name, file.contents);
      argv.push_back((folder / "in" / file.name).string());
    }
    EXPECT_EQ(Spawn(argv), 0) << "gcab failed";
    bytes = ReadBytes(folder / (package.name + ".cab"));
    if (package.multiCabinet) bytes = MarkAsContinued(bytes);
  } else {
    // Other types are served as the bare contents of their first file; at() throws if the package
    // has none.
    bytes = package.files.at(0).contents;
  }
  // Taken after MarkAsContinued, so a marked cabinet still has a matching hash unless the test
  // overrides it.
  hash = package.sha256Override.empty() ? Sha256Hex(bytes) : package.sha256Override;
  return bytes;
}

void UpdaterTest::Publish(const Release& release, bool sign) {
  std::ostringstream xml;
  // Values go into the XML unescaped, so the specs must not contain quotes, "<" or "&".
  xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<YFB version=\"" << release.version << "\" description=\""
      << release.description << "\"";
  if (!release.space.empty()) xml << " space=\"" << release.space << "\"";
  xml << ">\n <AddFile source=\"" << server_.Url("/pkg") << "\">\n";
  for (const PackageSpec& package : release.packages) {
    std::string hash;
    const std::string bytes = BuildPackage(package, hash);
    // Rounded up so that the pieces cover everything: 10 bytes in 3 pieces give a size of 4 and
    // pieces of 4, 4 and 2. A package must not be tiny for its number of pieces, because substr
    // throws when a piece would start beyond the end.
    const std::uint32_t pieceSize =
        package.pieces > 1 ? static_cast<std::uint32_t>((bytes.size() + package.pieces - 1) / package.pieces) : 0;
    {
      std::lock_guard lock(mutex_);
      for (std::uint32_t i = 0; i < package.pieces; ++i)
        served_[PiecePath(package, i)] = package.pieces > 1 ? bytes.substr(i * pieceSize, pieceSize) : bytes;
    }
    xml << "  <" << package.type << " name=\"" << package.name << "\" version=\"" << package.version << "\" size=\""
        << bytes.size() << "\" patchCount=\"" << package.pieces << "\" patchMaxSize=\"" << pieceSize << "\" sha256=\""
        << hash << "\"";
    if (!package.clientFilter.empty()) xml << " ci=\"" << package.clientFilter << "\"";
    xml << ">\n";
    for (const FileSpec& file : package.files)
      xml << "   <File path=\"" << file.path << "\" option=\"" << file.option << "\" description=\"" << file.description
          << "\">" << file.name << "</File>\n";
    xml << "  </" << package.type << ">\n";
  }
  xml << " </AddFile>\n</YFB>\n";
  PublishManifestText(xml.str(), sign);
}

void UpdaterTest::PublishManifestText(const std::string& xml, bool sign) {
  const char* error = nullptr;
  const std::string encoded = EncodeToString(xml, &error);
  ASSERT_EQ(error, nullptr);
  // The signature covers the encoded text, exactly the bytes that the server hands out, not the
  // XML.
  const auto signature = SignBytes(encoded, secretKey_);
  ASSERT_TRUE(signature);
  std::lock_guard lock(mutex_);
  served_["/upd/updaterss.yfb"] = encoded;
  if (sign)
    served_["/upd/updaterss.yfb.sig"] = *signature + "\n";
  else
    served_["/upd/updaterss.yfb.sig"] = *SignBytes(encoded + " ", secretKey_) + "\n";
}

// Both modes give the same kind of code. In the background the library returns a thread, which is
// joined here exactly once, and the code is taken from the thread's result. The two strings live
// until after the join, so the thread may go on using their pointers.
std::uint32_t UpdaterTest::RunUpdate(UpdateCallback* callback, bool synchronous) {
  const std::string folder = installDir_.string();
  const std::string where = address();
  if (synchronous) return synchStartUpdate(callback, folder.c_str(), where.c_str());
  const pthread_t thread = startUpdate(callback, folder.c_str(), where.c_str());
  EXPECT_NE(thread, pthread_t{});
  void* result = nullptr;
  pthread_join(thread, &result);
  return YFBThreadResult(result);
}

// Leaves the served bytes in place, so HealPath is enough to make the path work again without a
// new Publish.
void UpdaterTest::FailPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  failing_.insert(path);
}

void UpdaterTest::Serve(const std::string& path, std::string bytes) {
  std::lock_guard lock(mutex_);
  served_[path] = std::move(bytes);
}

std::string UpdaterTest::Served(const std::string& path) {
  std::lock_guard lock(mutex_);
  return served_[path];
}

void UpdaterTest::HealPath(const std::string& path) {
  std::lock_guard lock(mutex_);
  failing_.erase(path);
}

std::vector<std::string> UpdaterTest::TakeRequests() {
  std::lock_guard lock(mutex_);
  std::vector<std::string> taken;
  // The swap hands over the log and empties it under one lock, so no request is lost or counted
  // twice.
  taken.swap(requests_);
  return taken;
}

std::string UpdaterTest::ReadText(const fs::path& file) const { return ReadBytes(file); }

// A missing file and one that cannot be decoded both give "", so a test's comparison fails instead
// of the helper throwing.
std::string UpdaterTest::DecodedManifest(const fs::path& file) const {
  if (!fs::exists(file)) return "";
  const char* error = nullptr;
  const std::string text = DecodeToString(ReadBytes(file), &error);
  return error ? "" : text;
}

// Encodes as DecodedManifest decodes, so a test can read a manifest, change it and put it back.
void UpdaterTest::WriteManifest(const fs::path& file, const std::string& xml) const {
  const char* error = nullptr;
  WriteBytes(file, EncodeToString(xml, &error));
  ASSERT_EQ(error, nullptr);
}

}  // namespace yfb::testing
