// lanternix-cli update [--dir DIR]: loads DIR/config.xml (DIR defaults to the
// program's folder), updates every channel once with the update engine on a
// pool of 3 threads, as "update all" does, prints a line per channel (its new
// items or the failure text) and a summary, and saves the new counts into
// config.xml. The data files are those of DIR/Data/. Downloads use the proxy
// that the reader's settings choose. Exits 1 when the list cannot be read or
// saved, or when any channel failed.
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "app/app_settings.h"
#include "app/proxy_choice.h"
#include "cli/cli_command.h"
#include "fetch/proxy_settings.h"
#include "fetch/update_engine.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/registry.h"

namespace lanternix::cli {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUsage = "usage: lanternix-cli update [--dir DIR]\n";

// What the jobs reported for one channel node.
struct ChannelOutcome {
  int newItems = 0;
  std::optional<std::string> failure;  // code-page text
  std::optional<std::pair<int, int>> counts;  // total, unread
};

// Collects the jobs' reports (they arrive on the worker threads) for the main
// thread, which waits for the all-done.
class CollectingSink : public fetch::UpdateSink {
 public:
  void OnJobStarted(model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    current_[std::this_thread::get_id()] = node;
  }
  void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[node].newItems += static_cast<int>(items.size());
  }
  void OnNewItemsForShown(const std::vector<model::RssItem>&, model::NodeId) override {}
  void OnRecount(const model::RssDoc& stored, model::NodeId node) override {
    std::lock_guard<std::mutex> hold(lock_);
    outcomes_[node].counts = {stored.TotalCount(), stored.UnreadCount()};
  }
  void OnStatusText(const std::string& text) override {
    std::lock_guard<std::mutex> hold(lock_);
    const auto job = current_.find(std::this_thread::get_id());
    if (job != current_.end()) outcomes_[job->second].failure = text;
  }
  void OnJobEnded(model::NodeId) override {
    std::lock_guard<std::mutex> hold(lock_);
    current_.erase(std::this_thread::get_id());
  }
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
  std::map<std::thread::id, model::NodeId> current_;
  std::map<model::NodeId, ChannelOutcome> outcomes_;
  bool allDone_ = false;
};

std::optional<fs::path> ReadFolder(const std::vector<std::string>& args) {
  if (args.empty()) return fs::path(platform::ReaderDataFolder());
  if (args.size() == 2 && args[0] == "--dir") return fs::path(args[1]);
  return std::nullopt;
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
int Report(model::ChannelList& channels, const std::map<model::NodeId, ChannelOutcome>& outcomes,
           std::ostream& out) {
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
  out << indices.size() - static_cast<std::size_t>(failed) << " of " << indices.size()
      << " channels updated, " << newItems << " new items, " << failed << " failed\n";
  return failed;
}

int RunUpdate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const std::optional<fs::path> folder = ReadFolder(args);
  if (!folder) {
    err << kUsage;
    return kExitUsage;
  }
  const fs::path listFile = *folder / "config.xml";
  std::error_code ec;
  if (!fs::is_regular_file(listFile, ec)) {
    err << "lanternix-cli: cannot read " << listFile.string() << "\n";
    return kExitFailed;
  }
  // The data files and the list are those of that folder, as if the program lived there.
  platform::OverrideProgramDirectoryForTesting(fs::absolute(*folder).string() + "/");
  model::RemoveStaleTemporaryFiles();
  model::ChannelList channels;
  if (model::LoadChannelList(channels, listFile) != model::ListFileState::kRead) {
    // Updating an empty list would save it over the user's channels.
    err << "lanternix-cli: " << listFile.string()
        << " is damaged and cannot be read; nothing was updated or written\n";
    return kExitFailed;
  }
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
    {"update", "update [--dir DIR]",
     "update every channel of DIR/config.xml once (default: the program's folder) and save the counts",
     &RunUpdate}};

}  // namespace
}  // namespace lanternix::cli
