// The world of an update test: YFBUpdate.so loaded with dlopen, an update
// server on 127.0.0.1 that serves encoded, signed manifests and package pieces
// (cabinets made with gcab), an install folder and a system folder in the
// test's home, and a trusted signing key.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "yfbupdate.h"

namespace yfb::testing {

namespace fs = std::filesystem;

struct FileSpec {
  std::string name;
  std::string path = "%installpath%\\bin";  // manifest folder
  std::uint32_t option = 0;
  std::string contents;
  std::string description;
};

struct PackageSpec {
  std::string name;
  std::string version = "1.0.0.1";
  std::string type = "cab";  // any other type: the package is its single file
  std::vector<FileSpec> files;
  std::uint32_t pieces = 1;
  std::string clientFilter;
  std::string sha256Override;  // published instead of the true hash when set
  bool multiCabinet = false;   // the cabinet says it continues in another
};

inline PackageSpec Package(std::string name, std::string version, std::string type, std::vector<FileSpec> files,
                           std::uint32_t pieces) {
  PackageSpec package;
  package.name = std::move(name);
  package.version = std::move(version);
  package.type = std::move(type);
  package.files = std::move(files);
  package.pieces = pieces;
  return package;
}

struct Release {
  std::string version = "1.0.0.1";
  std::string description = "新版本";
  std::string space;  // deferral window in days
  std::vector<PackageSpec> packages;
};

// Records every callback call; answers as configured.
class RecordingCallback : public UpdateCallback {
 public:
  bool OnProgress(const char* label, std::uint32_t total, std::uint32_t current, std::uint32_t code) override;
  bool OnConfirm(std::uint32_t kind, const char* text) override;
  void OnFinish(std::uint32_t code) override;
  void* GetOwnerWindow() override;
  bool OnRegistered(const char* description) override;

  std::vector<std::uint32_t> progressCodes() const;
  int confirmations() const { return confirmations_; }
  std::uint32_t confirmKind() const { return confirmKind_; }
  bool confirmHadText() const { return confirmHadText_; }
  std::vector<std::uint32_t> finishes() const;

  bool confirmAnswer = true;
  std::uint32_t refuseProgressCode = 0;

 private:
  mutable std::mutex mutex_;
  std::vector<std::uint32_t> progress_;
  std::vector<std::uint32_t> finishes_;
  std::atomic<int> confirmations_{0};
  std::atomic<std::uint32_t> confirmKind_{0};
  std::atomic<bool> confirmHadText_{false};
};

class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Builds and serves the release: manifest, signature and package pieces.
  void Publish(const Release& release, bool sign = true);
  // Serves a manifest text as it is (encoded and signed unless told otherwise).
  void PublishManifestText(const std::string& xml, bool sign = true);

  // Runs an update; background runs go through StartUpdate and are joined.
  std::uint32_t RunUpdate(UpdateCallback* callback, bool synchronous);

  // Server side.
  void FailPath(const std::string& path);                  // answers 500 until Heal
  void Serve(const std::string& path, std::string bytes);  // replaces what is served
  std::string Served(const std::string& path);
  void HealPath(const std::string& path);
  std::vector<std::string> TakeRequests();  // paths requested since the last call
  std::string PiecePath(const PackageSpec& package, std::uint32_t piece) const;

  // Local side.
  fs::path Installed(const std::string& relative) const { return installDir_ / relative; }
  std::string ReadText(const fs::path& file) const;
  std::string DecodedManifest(const fs::path& file) const;  // "" when missing or damaged
  void WriteManifest(const fs::path& file, const std::string& xml) const;

  std::string address() const { return server_.Url("/upd/updaterss.yfb"); }
  const fs::path& installDir() const { return installDir_; }
  const fs::path& systemDir() const { return systemDir_; }

  // The library's exports.
  StartUpdateFn startUpdate = nullptr;
  SynchStartUpdateFn synchStartUpdate = nullptr;
  SynchDeleteAllFileFn synchDeleteAllFile = nullptr;
  RepairAFileFn repairAFile = nullptr;
  GetUpdateInfoFn getUpdateInfo = nullptr;
  DeleteAFolderFn deleteAFolder = nullptr;
  ReMoveInstallInfoFn reMoveInstallInfo = nullptr;
  ReplaceAFileFn replaceAFile = nullptr;

 private:
  std::string BuildPackage(const PackageSpec& package, std::string& hash);

  void* library_ = nullptr;
  lanternix::testing::LocalHttpServer server_;
  std::mutex mutex_;
  std::map<std::string, std::string> served_;
  std::set<std::string> failing_;
  std::vector<std::string> requests_;
  fs::path root_, installDir_, systemDir_, stagingDir_;
  std::string secretKey_;
};

}  // namespace yfb::testing
