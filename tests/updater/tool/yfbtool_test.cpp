// yfbtool run as a program: the release maker's commands (keys, trust, codec,
// signature, pieces, hash) and the commands that drive YFBUpdate.so, against
// a release made with the tool itself and served from 127.0.0.1.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "platform/registry.h"
#include "run_program.h"
#include "updater/lib/codec/text_codec.h"
#include "whole_files.h"

namespace yfb {
namespace {

namespace fs = std::filesystem;
namespace p = lanternix::platform;
using lanternix::testing::ErrorOutput;
using lanternix::testing::ProgramRun;

// The trust command leaves the public key here, in the value PublicKey under LocalMachine. The
// tests read it back through the same registry interface, so the tool and the test process have to
// see one store.
constexpr const char* kLibraryKey = "Software\\Tolu\\YFBUpdate";
// Parent of the restart entries. The cancel-restart test puts one key of the library and one of
// another program below it.
constexpr const char* kRunOnceEx = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx";

std::string ReadBytes(const fs::path& file) { return lanternix::testing::FileBytes(file); }
using lanternix::testing::WriteBytes;

// Makes repeatable bytes: the same size and seed give the same string, so two separately built
// PackageFile objects hold equal contents. The unsigned state wraps on overflow, which is well
// defined. Each byte is taken from the top eight bits because the low bits of such a generator
// repeat after short cycles.
std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  unsigned state = seed * 2654435761u + 7;
  for (char& c : bytes) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  return bytes;
}

// Drops line ends from the back of the text and leaves spaces and inner line breaks alone. Key
// files and printed hashes go through it before they are compared or put into an XML attribute.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Takes args by value so the program path can be put in front without touching the caller's list.
// Tests that look for an error message keep the default Collect. Those that compare or parse the
// output exactly pass Discard, so that no error text gets in between.
ProgramRun Tool(std::vector<std::string> args, ErrorOutput errors = ErrorOutput::Collect,
                const std::string& program = LANTERNIX_BIN_DIR "/yfbtool") {
  args.insert(args.begin(), program);
  return lanternix::testing::RunProgram(args, errors);
}

// Matches a whole line, not a part of one. The line end put in front lets the first line match
// too, and the one after it keeps "code=0" from matching "code=01". A last line without a line end
// does not count.
bool HasLine(const std::string& output, const std::string& line) {
  return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// One package of a release. The name needs a dot, because PublishWithTool takes the part after the
// last dot as the XML element and the part before it as the package name.
struct PackageFile {
  std::string name = "readme.txt";
  // With the piece size of 1000 that the tests use, 2500 bytes split into three pieces of 1000,
  // 1000 and 500, so a short last piece is covered.
  std::string contents = Pattern(2500, 1);
  std::string ci;  // client filter
};

// A release maker's desk (keys, manifest, pieces) and an update server.
class ToolTest : public ::testing::Test {
 protected:
  // Gives each test a folder named after it and clears what an earlier run may have left there.
  // The desk folder has to exist before keygen writes into it, and trust comes last because it
  // needs the new public key. From then on the store trusts this test's key, whichever one an
  // earlier test had put there.
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::path(std::getenv("HOME")) / ("tool-" + name);
    fs::remove_all(root_);
    fs::create_directories(desk());
    // One route answers for every path and looks it up in served_ at request time, so a test can
    // publish or replace files while the server runs. The handler runs on the server's threads
    // while the test thread calls Serve, hence the lock.
    server_.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      const auto found = served_.find(request.path);
      // Whatever has not been published answers 404, which is also what the library meets when a
      // test calls it before PublishWithTool.
      if (found == served_.end()) {
        response.status = 404;
        return;
      }
      response.set_content(found->second, "application/octet-stream");
    });
    server_.Start();
    ASSERT_EQ(Tool({"keygen", pub(), sec()}).status, 0);
    ASSERT_EQ(Tool({"trust", pub()}).status, 0);
  }

  void TearDown() override {
    // The server must stop before the fixture goes away. The handler uses mutex_ and served_,
    // which are declared after server_ and so are destroyed before it.
    server_.Stop();
    fs::remove_all(root_);
  }

  fs::path desk() const { return root_ / "desk"; }
  std::string installDir() const { return (root_ / "app").string(); }
  std::string pub() const { return (desk() / "key.pub").string(); }
  std::string sec() const { return (desk() / "key.sec").string(); }
  // Address of the manifest. Its signature is served at the same path with ".sig" added, so the
  // paths in PublishWithTool must change along with this one.
  std::string address() const { return server_.Url("/upd/updaterss.yfb"); }

  // Replaces whatever was served at that path. Tests bring out a newer release or swap in a
  // changed manifest this way. The path starts with a slash, as it is compared with the request
  // path as it stands.
  void Serve(const std::string& path, const std::string& bytes) {
    std::lock_guard lock(mutex_);
    served_[path] = bytes;
  }

  // Makes a release of one text package with the tool (split into pieces of
  // pieceSize, hashed, manifest encoded and signed) and serves it.
  void PublishWithTool(const PackageFile& file, std::size_t pieceSize, const std::string& version = "1.0.0.1",
                       const std::string& space = "") {
    const fs::path package = desk() / file.name;
    WriteBytes(package, file.contents);
    const ProgramRun split = Tool({"split", package.string(), std::to_string(pieceSize)}, ErrorOutput::Discard);
    // A failed ASSERT returns from this helper but not from the test that called it, so a broken
    // publish also shows up as failures further down in the test. The first failure reported is
    // the one to look at.
    ASSERT_EQ(split.status, 0);
    // The split command prints the number of pieces and writes them beside the package with the
    // index appended, counting from 0: readme.txt at 1000 bytes a piece gives readme.txt0,
    // readme.txt1 and readme.txt2.
    const unsigned pieces = static_cast<unsigned>(std::stoul(split.output));
    for (unsigned i = 0; i < pieces; ++i)
      Serve("/pkg/" + file.name + std::to_string(i), ReadBytes(package.string() + std::to_string(i)));
    const ProgramRun hash = Tool({"hash", package.string()}, ErrorOutput::Discard);
    ASSERT_EQ(hash.status, 0);

    // For readme.txt the type is "txt" and the base is "readme", which gives the element <txt
    // name="readme">. The full name appears again inside the File element.
    const std::string type = file.name.substr(file.name.rfind('.') + 1);
    const std::string base = file.name.substr(0, file.name.rfind('.'));
    std::ostringstream xml;
    // Values go into the XML without escaping, so names, versions and filters given by tests must
    // hold no quotes, ampersands or angle brackets. The space and ci attributes are left out
    // altogether when empty. The size and hash describe the whole package, not its pieces.
    xml << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<YFB version=\"" << version << "\" description=\"版本说明\""
        << (space.empty() ? "" : " space=\"" + space + "\"") << ">\n <AddFile source=\"" << server_.Url("/pkg")
        << "\">\n  <" << type << " name=\"" << base << "\" version=\"" << version << "\" size=\""
        << file.contents.size() << "\" patchCount=\"" << pieces << "\" patchMaxSize=\"" << pieceSize << "\" sha256=\""
        << Trimmed(hash.output) << "\"" << (file.ci.empty() ? "" : " ci=\"" + file.ci + "\"")
        << ">\n   <File path=\"%installpath%\\doc\" option=\"0\">" << file.name << "</File>\n  </" << type
        << ">\n </AddFile>\n</YFB>\n";
    // The plain XML stays on the desk after encoding. The signature test reads it again to build a
    // changed manifest.
    WriteBytes(desk() / "updaterss.xml", xml.str());
    const fs::path manifest = desk() / "updaterss.yfb";
    // Encoding comes before signing because the signature is made over the encoded file. The bytes
    // served must be those that were signed, so both files are read back from the desk after the
    // last step.
    ASSERT_EQ(Tool({"encode", (desk() / "updaterss.xml").string(), manifest.string()}).status, 0);
    ASSERT_EQ(Tool({"sign", manifest.string(), sec()}).status, 0);
    Serve("/upd/updaterss.yfb", ReadBytes(manifest));
    Serve("/upd/updaterss.yfb.sig", ReadBytes(manifest.string() + ".sig"));
  }

  // Error text is discarded, so the output holds just the callback lines and can be compared as a
  // whole. The options follow the folder and the address on the command line.
  ProgramRun Update(std::vector<std::string> options = {}) {
    std::vector<std::string> args = {"update", installDir(), address()};
    args.insert(args.end(), options.begin(), options.end());
    return Tool(args, ErrorOutput::Discard);
  }

 private:
  fs::path root_;
  lanternix::testing::LocalHttpServer server_;
  // Guards served_, which the test thread writes and the server's threads read.
  std::mutex mutex_;
  std::map<std::string, std::string> served_;
};

TEST_F(ToolTest, KeygenWritesAPrivateKeyPairThatTrustStores) {
  struct stat info {};
  ASSERT_EQ(::stat(sec().c_str(), &info), 0);
  // The mask strips the file type bits from st_mode. What remains must be read and write for the
  // owner and nothing for group or others, as this file holds the secret key.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  const std::string publicKey = Trimmed(ReadBytes(pub()));
  EXPECT_FALSE(publicKey.empty());
  EXPECT_NE(publicKey, Trimmed(ReadBytes(sec())));
  EXPECT_EQ(p::Registry::User().ReadString(p::Hive::LocalMachine, kLibraryKey, "PublicKey"), publicKey);

  // Something that is no public key is refused and the trusted key stays.
  WriteBytes(desk() / "bogus.pub", "not a key\n");
  EXPECT_EQ(Tool({"trust", (desk() / "bogus.pub").string()}).status, 1);
  // The secret key file is refused as well, so mixing up the two files cannot replace the trusted
  // key.
  EXPECT_EQ(Tool({"trust", sec()}).status, 1);
  EXPECT_EQ(p::Registry::User().ReadString(p::Hive::LocalMachine, kLibraryKey, "PublicKey"), publicKey);
}

// The store's trouble is said for what it is: one that cannot be written
// fails trust with that reason (not "not a public key"), and a damaged one
// that was moved aside is named on the error stream.
TEST_F(ToolTest, TrustTellsOfAStoreThatCannotBeWrittenOrWasDamaged) {
  // A regular file stands where the store needs a folder. This blocks writing even when the tests
  // run as root, whom permission bits would not stop.
  const fs::path unusable = desk() / "config-unusable";
  WriteBytes(unusable / "Tolu", "a file where the store's folder should be");
  // The file has the database's name but not its format. Trust is expected to report it and still
  // succeed, since a fresh store can take the key.
  const fs::path damaged = desk() / "config-damaged";
  WriteBytes(damaged / "Tolu" / "registry.sqlite", "this is not a database file at all\n");
  const struct {
    const char* name;
    fs::path config;
    int status;
    const char* said;
  } cases[] = {
      {"cannot be written", unusable, 1, "cannot write the settings store"},
      {"damaged", damaged, 0, "已损坏"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through env sets the config folder for the child process alone. The test process and
    // the store that SetUp wrote to are left as they are.
    const ProgramRun run = lanternix::testing::RunProgram(
        {"/usr/bin/env", "XDG_CONFIG_HOME=" + c.config.string(), LANTERNIX_BIN_DIR "/yfbtool", "trust", pub()},
        ErrorOutput::Collect);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.output.find(c.said), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("not a public key"), std::string::npos) << run.output;
  }
}

// The library moves a damaged store aside with its own copy of the store; the
// library commands still say so, as the trust key goes with it.
TEST_F(ToolTest, LibraryCommandsTellOfADamagedStoreMovedAside) {
  const std::vector<std::vector<std::string>> commands = {{"update", installDir(), address()},
                                                          {"info", "1", installDir(), address()}};
  for (const auto& command : commands) {
    SCOPED_TRACE(command[0]);
    // Each command gets its own damaged store, because the first one to run moves the file aside
    // and would leave nothing for the second to find.
    const fs::path config = desk() / ("config-" + command[0]);
    WriteBytes(config / "Tolu" / "registry.sqlite", "this is not a database file at all\n");
    std::vector<std::string> args = {"/usr/bin/env", "XDG_CONFIG_HOME=" + config.string(),
                                     LANTERNIX_BIN_DIR "/yfbtool"};
    args.insert(args.end(), command.begin(), command.end());
    // The exit status is not checked: nothing is installed or served in this test, so the commands
    // may fail for that reason. What counts is that the damage is reported and the old file kept.
    const ProgramRun run = lanternix::testing::RunProgram(args, ErrorOutput::Collect);
    EXPECT_NE(run.output.find("\xE5\xB7\xB2\xE6\x8D\x9F\xE5\x9D\x8F"), std::string::npos) << run.output;  // 已损坏
    bool keptAside = false;
    for (const auto& entry : fs::directory_iterator(config / "Tolu"))
      keptAside = keptAside || entry.path().filename().string().starts_with("registry.sqlite.damaged");
    EXPECT_TRUE(keptAside);
  }
}

TEST_F(ToolTest, EncodeAndDecodeRoundTrip) {
  // The third text is not valid UTF-8, which shows that the codec carries bytes and does not
  // interpret them as characters.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"plain xml", "<?xml version=\"1.0\"?>\n<YFB version=\"1.0.0.1\"/>\n"},
      {"utf-8 text", "<YFB description=\"新版本\"/>"},
      {"bytes above 127", std::string("\xB0\xA1\xFF\x80", 4)},
      {"one letter", "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(desk() / "in.txt", c.text);
    ASSERT_EQ(Tool({"encode", (desk() / "in.txt").string(), (desk() / "enc.yfb").string()}).status, 0);
    const std::string encoded = ReadBytes(desk() / "enc.yfb");
    // Stops the test here if the output is too short, because the next two checks index its first
    // two characters: a 'C' followed by a digit.
    ASSERT_GE(encoded.size(), 2u);
    EXPECT_EQ(encoded[0], 'C');
    EXPECT_TRUE(encoded[1] >= '0' && encoded[1] <= '9');
    EXPECT_EQ(encoded.find('\n'), std::string::npos);
    const char* error = nullptr;
    EXPECT_EQ(DecodeToString(encoded, &error), c.text);  // the library reads what the tool writes
    EXPECT_EQ(error, nullptr);
    ASSERT_EQ(Tool({"decode", (desk() / "enc.yfb").string(), (desk() / "out.txt").string()}).status, 0);
    EXPECT_EQ(ReadBytes(desk() / "out.txt"), c.text);
  }
}

TEST_F(ToolTest, CodecFailuresExitWith1AndTheirText) {
  WriteBytes(desk() / "in.txt", "abc");
  ASSERT_EQ(Tool({"encode", (desk() / "in.txt").string(), (desk() / "abc.yfb").string()}).status, 0);
  std::string tampered = ReadBytes(desk() / "abc.yfb");
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  // The inputs fail at different stages. Plain XML lacks the leading 'C' and digit, "CA" puts a
  // letter where the digit belongs and keeps the rest intact, and an added line end leaves the
  // start valid but upsets the checksum. The last row is a failure of encoding, not decoding.
  const struct {
    const char* what;
    const char* command;
    std::string input;
    const char* message;
  } cases[] = {
      {"plain xml", "decode", "<YFB/>", "Bad format"},
      {"letter as key", "decode", "CA" + ReadBytes(desk() / "abc.yfb").substr(2), "Unknown encrypt key"},
      {"line end appended", "decode", ReadBytes(desk() / "abc.yfb") + "\n", "Bad checksum"},
      {"text too long", "encode", std::string(16373, 'x'), "src is too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path out = desk() / "out.txt";
    // Clears the output of an earlier case, so the check at the end proves that this failed run
    // created no file.
    fs::remove(out);
    WriteBytes(desk() / "bad.in", c.input);
    const ProgramRun run = Tool({c.command, (desk() / "bad.in").string(), out.string()});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(ToolTest, SplitWritesPiecesThatJoinToTheFile) {
  const struct {
    std::size_t size, pieceSize;
    std::vector<std::size_t> pieces;
  } cases[] = {
      {2500, 1000, {1000, 1000, 500}},
      {3000, 1000, {1000, 1000, 1000}},  // an exact multiple gives no empty last piece
      {10, 1000, {10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + "/" + std::to_string(c.pieceSize));
    // Each case has its own folder, so pieces of a larger case cannot be taken for an extra piece
    // of a smaller one.
    const fs::path folder = desk() / ("split" + std::to_string(c.size));
    const fs::path file = folder / "pkg.cab";
    const std::string bytes = Pattern(c.size, static_cast<unsigned>(c.size));
    WriteBytes(file, bytes);
    const ProgramRun run = Tool({"split", file.string(), std::to_string(c.pieceSize)}, ErrorOutput::Discard);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(Trimmed(run.output), std::to_string(c.pieces.size()));
    std::string joined;
    for (std::size_t i = 0; i < c.pieces.size(); ++i) {
      const std::string piece = ReadBytes(file.string() + std::to_string(i));
      EXPECT_EQ(piece.size(), c.pieces[i]) << i;
      joined += piece;
    }
    EXPECT_EQ(joined, bytes);
    // Looks for the piece one past the last. For 3000 bytes at 1000 a piece that is pkg.cab3,
    // which must not exist.
    EXPECT_FALSE(fs::exists(file.string() + std::to_string(c.pieces.size())));
  }
}

TEST_F(ToolTest, HashPrintsTheSha256OfTheFile) {
  WriteBytes(desk() / "abc", "abc");
  const ProgramRun run = Tool({"hash", (desk() / "abc").string()}, ErrorOutput::Discard);
  EXPECT_EQ(run.status, 0);
  // This is the well-known SHA-256 of the three bytes "abc", so the expected value does not come
  // from the tool itself. The digest is printed in lower case with a line end, which is why
  // PublishWithTool trims it before writing the attribute.
  EXPECT_EQ(run.output, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad\n");
  EXPECT_EQ(Tool({"hash", (desk() / "missing").string()}).status, 1);
}

TEST_F(ToolTest, UpdateInstallsAToolMadeReleaseAndPrintsTheCallbacks) {
  const PackageFile file;
  PublishWithTool(file, 1000);
  for (const bool synchronous : {false, true}) {
    SCOPED_TRACE(synchronous ? "--sync" : "background");
    // Starts the second mode from an empty folder again. With the release still in place the
    // update would end with 3, as the last run of this test does.
    fs::remove_all(installDir());
    const ProgramRun run = Update(synchronous ? std::vector<std::string>{"--sync"} : std::vector<std::string>{});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(ReadBytes(fs::path(installDir()) / "doc" / "readme.txt"), file.contents);
    // The confirmation comes first; its text is the installed release's description.
    EXPECT_TRUE(run.output.rfind("OnConfirm kind=5 text=\nOnProgress", 0) == 0) << run.output;
    // These lines are checked for presence, not for their order among each other. The checks
    // before and after this loop fix how the output begins and ends.
    for (const char* line : {"OnProgress label=readme.txt total=3 current=0 code=101",
                             "OnProgress label=readme.txt total=3 current=4 code=901",
                             "OnProgress label=readme.txt total=2 current=0 code=103",
                             "OnProgress label=readme.txt total=2 current=2 code=903"})
      EXPECT_TRUE(HasLine(run.output, line)) << line << "\n" << run.output;
    // "OnFinish code=0" and its line end are 16 characters. The size is tested first because the
    // subtraction would wrap around on shorter output and substr would then throw.
    EXPECT_TRUE(run.output.size() >= 16 && run.output.substr(run.output.size() - 16) == "OnFinish code=0\n")
        << run.output;
  }

  // Nothing newer on the server: the exit status is the result code.
  const ProgramRun again = Update();
  EXPECT_EQ(again.status, 3);
  EXPECT_EQ(again.output, "OnFinish code=3\n");
}

TEST_F(ToolTest, UpdateOptionsReachTheLibrary) {
  PackageFile forOthers;
  forOthers.ci = "-;7";
  PublishWithTool(forOthers, 1000);
  // The package is filtered out for client 7, yet the update itself succeeds with 0. The missing
  // file, not the status, is what shows that the client number reached the library.
  EXPECT_EQ(Update({"--client", "7", "--force"}).status, 0);
  EXPECT_FALSE(fs::exists(fs::path(installDir()) / "doc" / "readme.txt"));

  // A newer release with a deferral window waits unless forced.
  PublishWithTool(PackageFile{}, 1000, "1.0.0.2", "3");
  const ProgramRun deferred = Update();
  EXPECT_EQ(deferred.status, 3) << deferred.output;
  EXPECT_FALSE(fs::exists(fs::path(installDir()) / "doc" / "readme.txt"));
  EXPECT_EQ(Update({"--force"}).status, 0);
  EXPECT_TRUE(fs::exists(fs::path(installDir()) / "doc" / "readme.txt"));
}

TEST_F(ToolTest, LibraryAdoptsOnlyManifestsTheTrustedKeySigned) {
  PublishWithTool(PackageFile{}, 1000);
  const fs::path manifest = desk() / "updaterss.yfb";
  // The accepted case must stay last. Once it has installed the release, a refused manifest could
  // no longer be told from one that is not newer, as both end with 3, and the installed file would
  // be there in any case.
  const struct {
    const char* what;
    bool otherKey;
    bool tamper;
    int status;
  } cases[] = {{"signed with another key", true, false, 3},
               {"changed after signing", false, true, 3},
               {"signed with the trusted key", false, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string secret = (desk() / "other.sec").string();
    if (c.otherKey) {
      ASSERT_EQ(Tool({"keygen", (desk() / "other.pub").string(), secret}).status, 0);
      // Signing writes over the .sig file beside the manifest, so each case signs again and takes
      // nothing over from the case before.
      ASSERT_EQ(Tool({"sign", manifest.string(), secret}).status, 0);
    } else {
      ASSERT_EQ(Tool({"sign", manifest.string(), sec()}).status, 0);
    }
    // Both files are published anew for each case, which also undoes the changed manifest that the
    // tamper case leaves on the server.
    Serve("/upd/updaterss.yfb.sig", ReadBytes(manifest.string() + ".sig"));
    Serve("/upd/updaterss.yfb", ReadBytes(manifest));
    if (c.tamper) {
      // A well-formed manifest of another release behind the old signature.
      std::string xml = ReadBytes(desk() / "updaterss.xml");
      xml.replace(xml.find("1.0.0.1"), 7, "1.0.0.9");
      WriteBytes(desk() / "changed.xml", xml);
      ASSERT_EQ(Tool({"encode", (desk() / "changed.xml").string(), (desk() / "changed.yfb").string()}).status, 0);
      Serve("/upd/updaterss.yfb", ReadBytes(desk() / "changed.yfb"));
    }
    EXPECT_EQ(Update().status, c.status);
    EXPECT_EQ(fs::exists(fs::path(installDir()) / "doc" / "readme.txt"), c.status == 0);
  }
  EXPECT_EQ(Tool({"sign", manifest.string(), pub()}).status, 1);  // a public key cannot sign
}

TEST_F(ToolTest, InfoRepairAndUninstallWorkOnTheInstalledRelease) {
  const std::string dir = installDir(), where = address();
  EXPECT_EQ(Tool({"info", "1", dir, where}, ErrorOutput::Discard).status, 1);  // nothing installed
  PublishWithTool(PackageFile{}, 1000, "1.0.0.5");
  ASSERT_EQ(Update().status, 0);

  // Asks for three kinds of information about the installed release. Kind 0 gives the description
  // from the manifest and kind 1 the version. An unknown kind such as 7 fails with 1 and is
  // checked below.
  const struct {
    const char* kind;
    const char* printed;
  } infos[] = {{"0", "版本说明\n"}, {"1", "1.0.0.5\n"}, {"2", "1\n"}};
  for (const auto& c : infos) {
    SCOPED_TRACE(c.kind);
    const ProgramRun run = Tool({"info", c.kind, dir, where}, ErrorOutput::Discard);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, c.printed);
  }
  EXPECT_EQ(Tool({"info", "7", dir, where}).status, 1);

  const ProgramRun unlisted = Tool({"repair", dir, where, "nothing.txt"}, ErrorOutput::Discard);
  EXPECT_EQ(unlisted.status, 11);
  EXPECT_EQ(unlisted.output, "OnConfirm kind=5 text=(none)\nOnFinish code=11\n");
  fs::remove(fs::path(dir) / "doc" / "readme.txt");
  // The name is found although its case differs from readme.txt. Repair does not bring the file
  // back by itself; it takes the next update to do that.
  EXPECT_EQ(Tool({"repair", dir, where, "README.TXT"}, ErrorOutput::Discard).status, 0);
  EXPECT_EQ(Update().status, 0);  // the marked package comes back
  EXPECT_EQ(ReadBytes(fs::path(dir) / "doc" / "readme.txt"), PackageFile{}.contents);

  const ProgramRun removed = Tool({"uninstall", dir, where}, ErrorOutput::Discard);
  EXPECT_EQ(removed.status, 0) << removed.output;
  EXPECT_TRUE(HasLine(removed.output, "OnProgress label=readme total=1 current=0 code=105")) << removed.output;
  EXPECT_TRUE(HasLine(removed.output, "OnFinish code=0"));
  EXPECT_FALSE(fs::exists(fs::path(dir) / "doc" / "readme.txt"));
  EXPECT_EQ(Tool({"uninstall", dir, where}, ErrorOutput::Discard).status, 9);  // nothing left to remove
}

TEST_F(ToolTest, CancelRestartRemovesTheLibrarysRestartWork) {
  auto& registry = p::Registry::User();
  // The two keys are neighbours under the same parent, so the test fails if the command clears the
  // whole parent instead of the library's own entries.
  const std::string ours = std::string(kRunOnceEx) + "\\YFBRestartRun0001";
  const std::string theirs = std::string(kRunOnceEx) + "\\OtherProgram";
  ASSERT_TRUE(registry.WriteString(p::Hive::LocalMachine, ours, "YFBRestartRun:cmd", "cmd"));
  ASSERT_TRUE(registry.WriteString(p::Hive::LocalMachine, theirs, "step", "x"));
  EXPECT_EQ(Tool({"cancel-restart"}).status, 0);
  EXPECT_FALSE(registry.KeyExists(p::Hive::LocalMachine, ours));
  EXPECT_TRUE(registry.KeyExists(p::Hive::LocalMachine, theirs));
  // TearDown removes the test's folder but no registry keys, so the other program's key has to be
  // deleted here.
  registry.DeleteKey(p::Hive::LocalMachine, theirs);
}

TEST_F(ToolTest, WrongUsageExitsWith2AndSaysHow) {
  const std::string file = (desk() / "f").string();
  WriteBytes(file, "abc");
  // Each row expects the usage line of its own command; a missing or unknown command gets the
  // general one. Besides wrong argument counts, the rows cover a piece size of 0, a number with a
  // letter after it, an unknown option and an option without its value.
  const struct {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{}, "usage: yfbtool COMMAND"},
      {{"frobnicate"}, "usage: yfbtool COMMAND"},
      {{"keygen", file}, "keygen PUB SEC"},
      {{"trust"}, "trust PUB"},
      {{"encode", file}, "encode IN OUT"},
      {{"decode", file, file, file}, "decode IN OUT"},
      {{"sign", file}, "sign MANIFEST SEC"},
      {{"split", file}, "split FILE PIECESIZE"},
      {{"split", file, "0"}, "split FILE PIECESIZE"},
      {{"split", file, "12k"}, "split FILE PIECESIZE"},
      {{"hash"}, "hash FILE"},
      {{"update", "dir"}, "update DIR ADDRESS"},
      {{"update", "dir", "http://127.0.0.1:1/x", "--fast"}, "update DIR ADDRESS"},
      {{"update", "dir", "http://127.0.0.1:1/x", "--client"}, "update DIR ADDRESS"},
      {{"uninstall", "dir"}, "uninstall DIR ADDRESS"},
      {{"repair", "dir", "address"}, "repair DIR ADDRESS FILE"},
      {{"info", "1", "dir"}, "info KIND DIR ADDRESS"},
      {{"cancel-restart", "now"}, "cancel-restart"},
  };
  for (const auto& c : cases) {
    std::string words;
    for (const auto& arg : c.args) words += arg + " ";
    SCOPED_TRACE(words);
    const ProgramRun run = Tool(c.args);
    // Status 2 sets wrong usage apart from a command that was called properly and failed, which
    // gives 1 for the release maker's commands.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.output.find(c.usage), std::string::npos) << run.output;
  }
  EXPECT_FALSE(fs::exists(file + "0"));  // no split happened
}

TEST_F(ToolTest, LibraryCommandsWithoutTheLibraryBesideTheTool) {
  // The copy stands alone in a new folder, so the library is not beside it. The info command then
  // fails with 125 and names the file it needs, while hash still works from the same place.
  const fs::path lonely = desk() / "lonely" / "yfbtool";
  fs::create_directories(lonely.parent_path());
  fs::copy_file(LANTERNIX_BIN_DIR "/yfbtool", lonely);
  const ProgramRun run = Tool({"info", "1", installDir(), address()}, ErrorOutput::Collect, lonely.string());
  EXPECT_EQ(run.status, 125);
  EXPECT_NE(run.output.find("YFBUpdate.so"), std::string::npos) << run.output;
  // The release maker's commands need no library.
  EXPECT_EQ(Tool({"hash", lonely.string()}, ErrorOutput::Discard, lonely.string()).status, 0);
}

}  // namespace
}  // namespace yfb
