// Helpers shared by the install engine's tests: temporary folders, files,
// cabinets made with gcab, a file the system refuses to replace, and a progress
// recorder.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "updater/lib/install/install_progress.h"

namespace yfb::testing {

namespace fs = std::filesystem;

// A fresh folder below the test's home, removed at the end.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

void WriteFile(const fs::path& file, const std::string& contents);
std::string ReadFile(const fs::path& file);
// Deterministic bytes that differ from piece to piece.
std::string PatternBytes(std::size_t size, unsigned seed);

// Runs gcab -c -n cabinet files... and returns the cabinet's bytes.
std::string MakeCabinet(const fs::path& cabinet, const std::vector<fs::path>& files);

// A cabinet that says it continues in another cabinet: the next-cabinet flag
// and names are inserted into the header of a real one, offsets adjusted.
std::string MarkAsContinued(const std::string& cabinet);

// While it lives, the file cannot be replaced or deleted (immutable flag when
// running as root, otherwise its folder made read-only). Skips the test when
// neither is possible.
class RefusedFile {
 public:
  explicit RefusedFile(const fs::path& file);
  ~RefusedFile();
  void Release();
  bool active() const { return active_; }

 private:
  fs::path file_;
  bool immutable_ = false;
  bool active_ = false;
};

// Waits up to a few seconds for a file to appear (a started program's output).
bool WaitForFile(const fs::path& file);

struct ProgressCall {
  std::string label;
  std::uint32_t total, current, code;
  bool operator==(const ProgressCall&) const = default;
};

// Records every call; answers false to the code given in cancelAt.
class RecordingProgress : public InstallProgress {
 public:
  bool OnProgress(const std::string& label, std::uint32_t total, std::uint32_t current, std::uint32_t code) override;
  bool OnRegistered(const std::string& description) override;
  std::vector<ProgressCall> calls() const;
  std::vector<std::uint32_t> codes() const;
  std::vector<std::string> registered() const;

  std::atomic<std::uint32_t> cancelAt{0};
  std::atomic<std::uint32_t> cancelAtCurrent{0xFFFFFFFF};  // with cancelAt: only this current

 private:
  mutable std::mutex mutex_;
  std::vector<ProgressCall> calls_;
  std::vector<std::string> registered_;
};

}  // namespace yfb::testing
