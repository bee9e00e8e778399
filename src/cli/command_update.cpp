// lanternix-cli update [--dir DIR] [--wait]: takes the folder's lock (another
// process holding it makes the command refuse with status 1, or with --wait
// wait until it is free), loads DIR/config.xml (DIR defaults to the
// program's folder), updates every channel once with the update engine on a
// pool of 3 threads, as "update all" does, prints a line per channel (its new
// items or the failure text) and a summary, and saves the new counts into
// config.xml. The data files are those of DIR/Data/. Downloads use the proxy
// that the reader's settings choose. Exits 1 when the list cannot be read or
// saved, or when any channel failed.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>

#include "app/app_settings.h"
#include "app/proxy_choice.h"
#include "cli/cli_command.h"
#include "fetch/proxy_settings.h"
#include "fetch/update_engine.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "platform/folder_lock.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: lanternix-cli update [--dir DIR] [--wait]\n";

// What the jobs reported for one channel node.
struct ChannelOutcome {
  int newItems = 0;
  std::optional<std::string> failure;         // code-page text
  std::optional<std::pair<int, int>> counts;  // total, unread
};

// Collects the jobs' reports (they arrive on the worker threads) for the main
// thread, which waits for the all-done.
class CollectingSink : public fetch::UpdateSink {
 public:
  void OnJobStarted(model::NodeId) override {}
  void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[node].newItems += static_cast<int>(items.size());
  }
  void OnNewItemsForShown(const std::vector<model::RssItem>&, model::NodeId) override {}
  void OnRecount(model::ItemCounts counts, model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[node].counts = {counts.total, counts.unread};
  }
  // A job's failure names its channel; the run sends no other status text.
  void OnStatusText(const std::string&) override {}
  void OnJobFailed(model::NodeId node, const std::string& text) override {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[node].failure = text;
  }
  void OnJobEnded(model::NodeId) override {}
  void OnAllDone() override {
    std::lock_guard<std::mutex> hold(lock_);
    allDone_ = true;
    changed_.notify_all();
  }
  void OnRunStateChanged(bool) override {}

  // Waits for the next all-done and takes it.
  void WaitForAllDone() {
    std::unique_lock<std::mutex> hold(lock_);
    changed_.wait(hold, [&] { return allDone_; });
    allDone_ = false;
  }
  std::map<model::NodeId, ChannelOutcome> TakeOutcomes() {
    std::lock_guard<std::mutex> hold(lock_);
    return std::move(outcomes_);
  }

 private:
  std::mutex lock_;
  std::condition_variable changed_;
  std::map<model::NodeId, ChannelOutcome> outcomes_;
  bool allDone_ = false;
};

struct UpdateOptions {
  fs::path folder;
  bool wait = false;  // for another process's lock on the folder
};

std::optional<UpdateOptions> ReadOptions(const std::vector<std::string>& args) {
  UpdateOptions options;
  bool folderGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--wait" && !options.wait) {
      options.wait = true;
    } else if (args[i] == "--dir" && !folderGiven && i + 1 < args.size()) {
      options.folder = args[++i];
      folderGiven = true;
    } else {
      return std::nullopt;
    }
  }
  if (!folderGiven) options.folder = platform::ReaderDataFolder();
  return options;
}

// One process at a time merges into a folder's data files: the window holds
// this lock for its whole run, an update for its own.
bool LockFolder(const UpdateOptions& options, platform::FolderLock& lock, std::ostream& err) {
  const std::optional<std::chrono::milliseconds> wait =
      options.wait ? std::nullopt : std::optional(std::chrono::milliseconds(0));
  switch (lock.Acquire(options.folder, wait)) {
    case platform::FolderLock::Result::Held:
      return true;
    case platform::FolderLock::Result::Busy:
      err << "lanternix-cli: " << options.folder.string()
          << " is in use by another Lanternix process (the reader or an update);"
             " nothing was updated. Try again later, or pass --wait to wait for it\n";
      return false;
    case platform::FolderLock::Result::Failed:
      break;
  }
  err << "lanternix-cli: cannot lock " << (options.folder / platform::kFolderLockName).string()
      << "; nothing was updated\n";
  return false;
}

// Downloads go through the proxy the user chose for the reader.
void ApplyProxyOfTheSettings() {
  app::AppSettings settings;
  app::LoadSettings(settings, platform::Registry::User());
  fetch::ApplyProxy(app::ProxyChoiceOf(settings));
}

// Runs the engine over the whole list once and returns what each channel did.
std::map<model::NodeId, ChannelOutcome> UpdateEveryChannel(model::ChannelList& channels) {
  model::DataFileLocks dataFileLock;
  std::atomic<std::int32_t> stopFlag{0};
  platform::Event stopEvent(true, false);
  CollectingSink sink;
  fetch::UpdateEngine engine({channels, dataFileLock, stopFlag, stopEvent}, sink);
  if (!engine.Start()) return {};
  engine.UpdateAll();
  if (engine.updating()) {
    // The pool reports all-done whenever it runs dry, which can happen while
    // UpdateAll is still queueing; once every job is queued, an idle pool
    // means the run is complete.
    do {
      sink.WaitForAllDone();
    } while (!engine.IsIdle());
    engine.EndRun();
  }
  engine.Shutdown({});
  return sink.TakeOutcomes();
}

// Prints a line per channel in tree order and stores the counts; returns the
// number of channels that failed.
int Report(model::ChannelList& channels, const std::map<model::NodeId, ChannelOutcome>& outcomes, std::ostream& out) {
  int failed = 0;
  int newItems = 0;
  const std::vector<int> indices = channels.ChannelsInSubtree(model::kTopLevel);
  for (const int index : indices) {
    const model::ChannelInfo& record = channels.Record(index);
    const auto found = outcomes.find(record.item);
    const ChannelOutcome outcome = found == outcomes.end() ? ChannelOutcome{} : found->second;
    out << platform::CodePageToUtf8(record.name) << ": ";
    if (outcome.failure || !outcome.counts) {
      ++failed;
      out << (outcome.failure ? platform::CodePageToUtf8(*outcome.failure) : "not updated") << "\n";
      continue;
    }
    newItems += outcome.newItems;
    out << outcome.newItems << " new item" << (outcome.newItems == 1 ? "" : "s") << "\n";
    channels.SetCounts(index, outcome.counts->first, outcome.counts->second);
  }
  out << indices.size() - static_cast<std::size_t>(failed) << " of " << indices.size() << " channels updated, "
      << newItems << " new items, " << failed << " failed\n";
  return failed;
}

bool ReadList(const fs::path& listFile, model::ChannelList& channels, std::ostream& err) {
  if (model::LoadChannelList(channels, listFile) == model::ListFileState::kRead) return true;
  // Updating an empty list would save it over the user's channels.
  err << "lanternix-cli: " << listFile.string() << " is damaged and cannot be read; nothing was updated or written\n";
  return false;
}

int RunUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<UpdateOptions> options = ReadOptions(args);
  if (!options) {
    err << kUsage;
    return kExitUsage;
  }
  const fs::path& folder = options->folder;
  const fs::path listFile = folder / "config.xml";
  std::error_code ec;
  if (!fs::is_regular_file(listFile, ec)) {
    err << "lanternix-cli: cannot read " << listFile.string() << "\n";
    return kExitFailed;
  }
  // A damaged list is refused before anything is written, the lock file included.
  // A save replaces the file (another inode) and writes it anew (another time).
  const std::optional<model::DataFileStamp> readBefore = model::StampOfDataFile(listFile);
  model::ChannelList channels;
  if (!ReadList(listFile, channels, err)) return kExitFailed;
  // Held until the counts are in config.xml. The list is read again under it
  // unless it is the file read before: a run that waited for another sees that
  // run's counts.
  platform::FolderLock lock;
  if (!LockFolder(*options, lock, err)) return kExitFailed;
  if (!readBefore || model::StampOfDataFile(listFile) != readBefore) {
    channels = model::ChannelList();
    if (!ReadList(listFile, channels, err)) return kExitFailed;
  }
  // The data files and the list are those of that folder, as if the program lived there.
  platform::OverrideProgramDirectoryForTesting(fs::absolute(folder).string() + "/");
  model::RemoveStaleTemporaryFiles();
  if (!model::EnsureDataDirectory()) {
    err << "lanternix-cli: cannot create " << model::DataDirectory().string() << "\n";
    return kExitFailed;
  }
  ApplyProxyOfTheSettings();
  const int failed = Report(channels, UpdateEveryChannel(channels), out);
  if (!model::SaveChannelList(channels, listFile)) {
    err << "lanternix-cli: cannot write " << listFile.string() << "\n";
    return kExitFailed;
  }
  return failed == 0 ? kExitOk : kExitFailed;
}

const CliCommandRegistration kRegistration{
    {"update", "update [--dir DIR] [--wait]",
     "update every channel of DIR/config.xml once (default: the program's folder) and save the counts;"
     " --wait waits for another process using the folder instead of refusing",
     &RunUpdate}};

}  // namespace
}  // namespace lanternix::cli
