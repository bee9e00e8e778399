// A whole update through the library's exports: a 20 MB package published in
// 8 pieces by a server on 127.0.0.1, fetched by a background run (pieces one
// after the other, StartUpdate) and by a synchronous run (one thread per
// piece, SynchStartUpdate). Each iteration starts from an empty install folder.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "local_http_server.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "updater/lib/codec/text_codec.h"
#include "updater/lib/signing/manifest_signature.h"
#include "yfbupdate.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kPackageSize = 20u * 1024 * 1024;
constexpr std::size_t kPieces = 8;
// The division is exact, 20971520 / 8 = 2621440 bytes, so the last piece is as long as the others.
constexpr std::size_t kPieceSize = kPackageSize / kPieces;

struct World {
  fs::path root;
  lanternix::testing::LocalHttpServer server;
  std::string package;
  std::string manifest, signature;
  StartUpdateFn startUpdate = nullptr;
  SynchStartUpdateFn synchStartUpdate = nullptr;

  // The order matters: the server must be started before its address goes into the manifest, and
  // the manifest must be encoded before it is signed.
  World() {
    std::string pattern = (fs::temp_directory_path() / "yfb-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root = pattern;
    lanternix::platform::OverrideUserFoldersForTesting(root / "home");

    package.resize(kPackageSize);
    unsigned state = 7;
    // Unsigned arithmetic wraps, and the top byte of the state is taken. The fixed seed 7 gives
    // the same package in every process; its first byte is 0xCC.
    for (char& c : package) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);

    // The handler reads manifest and signature when a request arrives, so it can be registered
    // while both are still empty.
    server.server().Get(R"(/.*)", [this](const httplib::Request& request, httplib::Response& response) {
      if (request.path == "/upd/updaterss.yfb") return response.set_content(manifest, "text/plain");
      if (request.path == "/upd/updaterss.yfb.sig") return response.set_content(signature, "text/plain");
      const std::string prefix = "/pkg/big.bin";
      if (request.path.rfind(prefix, 0) == 0) {
        // The piece number follows the file name directly: "big.bin3" gives 3, so the answer
        // starts at byte 7864320 and ends before 10485760.
        const std::size_t piece = std::stoul(request.path.substr(prefix.size()));
        return response.set_content(package.substr(piece * kPieceSize, kPieceSize), "application/octet-stream");
      }
      response.status = 404;
    });
    server.Start();

    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?><YFB version=\"1.0.0.1\"><AddFile source=\"" + server.Url("/pkg") +
        "\"><bin name=\"big\" version=\"1.0.0.1\" size=\"" + std::to_string(kPackageSize) + "\" patchCount=\"" +
        std::to_string(kPieces) + "\" patchMaxSize=\"" + std::to_string(kPieceSize) + "\" sha256=\"" +
        yfb::Sha256Hex(package) + "\"><File path=\"%installpath%\\bin\">big.bin</File></bin>" + "</AddFile></YFB>";
    const char* error = nullptr;
    manifest = yfb::EncodeToString(xml, &error);
    const yfb::SigningKeys keys = yfb::GenerateSigningKeys();
    // The signature covers the encoded text exactly as it is served, not the XML, so any later
    // change to manifest needs a new signature.
    signature = *yfb::SignBytes(manifest, keys.secretKey);
    yfb::StoreTrustedPublicKey(keys.publicKey);

    // The handle is never closed, because the two function pointers taken from it must stay valid
    // for all runs.
    void* library = dlopen(LANTERNIX_BIN_DIR "/YFBUpdate.so", RTLD_NOW | RTLD_LOCAL);
    if (!library) std::abort();
    startUpdate = reinterpret_cast<StartUpdateFn>(dlsym(library, "StartUpdate"));
    synchStartUpdate = reinterpret_cast<SynchStartUpdateFn>(dlsym(library, "SynchStartUpdate"));
  }
  ~World() {
    server.Stop();
    // With an error code remove_all reports a failed deletion without throwing out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
  }
};

World& TheWorld() {
  // Built on the first call and shared by both benchmarks, so the package is generated and signed
  // once per process.
  static World world;
  return world;
}

std::uint32_t RunOnce(World& world, bool synchronous) {
  const std::string folder = (world.root / "app").string();
  const std::string address = world.server.Url("/upd/updaterss.yfb");
  if (synchronous) return world.synchStartUpdate(nullptr, folder.c_str(), address.c_str());
  const pthread_t thread = world.startUpdate(nullptr, folder.c_str(), address.c_str());
  void* result = nullptr;
  // Joining makes the background run comparable with the synchronous one, and keeps folder and
  // address alive until the thread has ended.
  pthread_join(thread, &result);
  return YFBThreadResult(result);
}

void UpdateRun(benchmark::State& state, bool synchronous) {
  // Fetched before the loop so that the costly first construction stays out of the measured time.
  World& world = TheWorld();
  for (auto _ : state) {
    state.PauseTiming();
    fs::remove_all(world.root / "app");
    state.ResumeTiming();
    if (RunOnce(world, synchronous) != YFB_OK) state.SkipWithError("update failed");
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kPackageSize));
}

void BM_Update20MbSequential(benchmark::State& state) { UpdateRun(state, false); }
void BM_Update20MbThreaded(benchmark::State& state) { UpdateRun(state, true); }

// Real time is reported because the work runs largely on other threads, which the main thread's
// CPU time would miss.
BENCHMARK(BM_Update20MbSequential)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Update20MbThreaded)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
