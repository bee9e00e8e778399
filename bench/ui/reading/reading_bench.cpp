// The reading window's speed, on the offscreen platform with real data files:
// - ShowChannel: from selecting a channel of 1,000 items in the tree to a
//   filled, sorted list (two channels shown in turn, so each one loads);
// - UpdateRunStall: the GUI thread's longest gap between the beats of a 10 ms
//   heartbeat timer while an update run of 200 channels from a local server
//   goes on (reported as the iteration time);
// - StartToUsableWindow: from creating the main window over 1,000 channels of
//   100 items each to the window shown with the tree filled; and
//   SelectFirstChannel: selecting the first of those channels until its list
//   is filled.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>

#include "app/app_context.h"
#include "app/reading_state.h"
#include "fetch/update_engine.h"
#include "local_http_server.h"
#include "model/channel_list_file.h"
#include "model/data_file.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "ui/frame/main_frame.h"
#include "ui/frame/session_signals.h"
#include "ui/reading/command_ids.h"
#include "ui/reading/lanternix_view.h"
#include "ui/tools/channel_tree.h"

namespace {

namespace fs = std::filesystem;
using namespace lanternix;

// Drives the real session, tree, list and main window over generated channels, without a visible
// screen. Each setup creates the application, switches the program folder to a new temporary one
// and writes a channel list there before a window or session reads it. The program folder is one
// setting for the whole process, so the benchmarks that share the large list set it again each
// time they fetch that list. Selections are made through the tree, and each benchmark checks the
// resulting rows or files so that a run that did nothing is not reported as fast.
QApplication& App() {
  // QApplication keeps using argc and argv after its constructor returns, so they are static like
  // the application itself.
  static int argc = 1;
  static char name[] = "ui_reading_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: the windows of the fixtures below may outlive main().
  static auto* app = new QApplication(argc, argv);
  return *app;
}

// The main window needs a tray host; this one does nothing.
class NoTray : public app::TrayHost {
 public:
  void MinimizeToTray() override {}
  void RestoreFromTray() override {}
};

fs::path FreshProgramFolder(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data())) std::abort();
  // Switched before the data directory is ensured, so that the directory is made inside the new
  // folder. The override is given a trailing slash, the returned path is not.
  platform::OverrideProgramDirectoryForTesting(pattern + "/");
  model::EnsureDataDirectory();
  return pattern;
}

model::RssDoc MakeDoc(const std::string& address, int count) {
  model::RssDoc doc;
  doc.address = address;
  for (int i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    model::RssItem item;
    item.title = "\xB5\xDA" + n + "\xCC\xF5\xA3\xBA\xB9\xFA\xCE\xF1\xD4\xBA\xB3\xA3\xCE\xF1\xBB\xE1\xD2\xE9";
    item.link = address + "/content_" + n + ".htm";
    // Days run from 1 to 28 and then start again, so item 28 has day 1 like item 0. The dates are
    // thus neither in order nor unique, which gives sorting some work.
    item.pubDate = "Wed, " + std::to_string(i % 28 + 1) + " Jun 2005 12:30:00 +0800";
    item.author = "\xD0\xC2\xBB\xAA\xC9\xE7" + std::to_string(i % 17);
    item.description = std::string(300, 'x');
    // Every third item is read: of 1,000 items 334 are read and 666 unread.
    item.read = i % 3 == 0;
    doc.items.push_back(item);
  }
  return doc;
}

// A channel list of `channels` channels with `items` stored items each.
void WriteChannels(int channels, int items, model::DataFileLocks& lock,
                   const std::function<std::string(int)>& address) {
  model::ChannelList list;
  for (int c = 0; c < channels; ++c) {
    model::ChannelInfo record;
    record.name = "channel " + std::to_string(c);
    record.link = address(c);
    record.MaxNewsNum = 1000;
    // With items 0 no data file is written and the record's counts stay at their defaults; the
    // update benchmark starts that way.
    if (items > 0) {
      const model::RssDoc doc = MakeDoc(record.link, items);
      doc.SaveDocument(lock);
      // The counts come from the document just saved, so the channel list agrees with the data
      // file.
      record.AllNewsNum = doc.TotalCount();
      record.UnReadNewsNum = doc.UnreadCount();
    }
    list.AppendChannel(record);
  }
  // Saved once after the loop, to the default place, which depends on the program folder set
  // before.
  model::SaveChannelList(list);
}

void BM_ShowChannel(benchmark::State& state) {
  App();
  FreshProgramFolder("lanternix-show");
  app::AppContext context;
  context.settings.LeaveRead = 0;
  context.settings.bReadTimer = 0;
  WriteChannels(2, 1000, context.dataFileLock,
                [](int c) { return "http://news.example.cn/rss/" + std::to_string(c) + ".xml"; });
  ui::SessionSignals host;
  app::ReadingSession session(context, host);
  ui::CChannelTree tree(nullptr, session);
  ui::CLanternixView list(nullptr, session);
  // This connection fills the list. The row check in the loop follows SelectNode with no event
  // loop between, so the fill has to be finished when SelectNode returns.
  QObject::connect(&tree, &ui::CTreeViewEx::nodeSelected, &list, [&] { list.ShowChannel(tree.SelectedNode()); });
  session.LoadChannels();
  list.ApplySortSettings(2, 0);
  list.resize(800, 400);
  list.show();
  const auto& nodes = tree.list().Children(model::kTopLevel);
  int turn = 0;
  for (auto _ : state) {
    // Alternates between nodes 0 and 1, so each pass really changes the selection.
    tree.SelectNode(nodes[static_cast<std::size_t>(turn++ % 2)]);
    if (list.rows().size() != 1000) state.SkipWithError("the list was not filled");
  }
}
BENCHMARK(BM_ShowChannel)->Unit(benchmark::kMillisecond);

// Runs the event loop until `done` or the time limit; returns the longest gap
// between two beats of a 10 ms timer, in seconds.
double LongestStall(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  // Beats at 10, 20 and 95 ms give gaps of 10, 10 and 75 ms, so the result is 0.075. An idle
  // thread still gives about 0.010, the timer's own interval, not zero.
  qint64 last = 0, longest = 0;
  QTimer beat;
  beat.setInterval(10);
  QEventLoop loop;
  QObject::connect(&beat, &QTimer::timeout, &loop, [&] {
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    last = now;
    // Both conditions are looked at only on a beat, so the end is noticed up to one interval late,
    // and a blocked thread can overrun the limit.
    if (done() || clock.elapsed() > limitMs) loop.quit();
  });
  beat.start();
  // Taken again right before the loop starts, so the setup above is not counted in the first gap.
  last = clock.nsecsElapsed();
  loop.exec();
  return static_cast<double>(longest) / 1e9;
}

void BM_UpdateRunStall(benchmark::State& state) {
  App();
  FreshProgramFolder("lanternix-stall");
  lanternix::testing::LocalHttpServer server;
  // Every channel is served this same text of 100 items, built once so that the server does little
  // work per request.
  const std::string feed = [] {
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?><rss version=\"2.0\"><channel><title>t</title>";
    for (int i = 0; i < 100; ++i) {
      text += "<item><title>第" + std::to_string(i) + "条新闻</title><link>http://n.example.cn/" + std::to_string(i) +
              "</link><description>" + std::string(200, 'x') + "</description></item>";
    }
    return text + "</channel></rss>";
  }();
  server.server().Get(R"(/feed/\d+\.xml)",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_content(feed, "text/xml"); });
  server.Start();
  app::AppContext context;
  WriteChannels(200, 0, context.dataFileLock, [&](int c) { return server.Url("/feed/" + std::to_string(c) + ".xml"); });
  const fs::path folder = platform::ProgramDirectory();
  platform::Registry registry(folder / "registry.sqlite");
  registry.CreateKey(platform::Hive::CurrentUser, app::kConfigSection);
  // Written before the window is built. The loop below starts each update run itself through the
  // kUpdateAll command.
  registry.WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
  NoTray tray;
  ui::FrameOptions options;
  options.registry = &registry;
  options.withBrowser = false;
  ui::CMainFrame frame(context, tray, options);
  frame.show();
  auto* tree = frame.findChild<ui::CChannelTree*>();
  tree->SelectNode(tree->list().Children(model::kTopLevel).front());  // a shown channel too
  for (auto _ : state) {
    // Each run starts from empty data files, so every item is new.
    for (int c = 0; c < 200; ++c) model::DeleteDataFile(tree->list().Record(c).link, context.dataFileLock);
    frame.commands().Execute(ui::cmd::kUpdateAll);
    // The wait ends at the first beat that finds the engine not updating, so the command above
    // must have put it in that state before it returns.
    const double stall = LongestStall([&] { return !frame.updateEngine()->updating(); }, 60000);
    // The library expects seconds here, the unit LongestStall returns. With UseManualTime this
    // value, not the elapsed time, is what gets reported.
    state.SetIterationTime(stall);
    // The files were deleted before the run, so the one for record 199, the last of 200, exists
    // only if this run wrote it.
    if (!model::DataFileExists(tree->list().Record(199).link)) {
      state.SkipWithError("the run did not update every channel");
    }
  }
  frame.close();
}
// One iteration per repetition: each of the five calls the function afresh, with its own folder,
// server and window.
BENCHMARK(BM_UpdateRunStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// Holds 1,000 channels with 100,000 items in all, too slow to write for each benchmark, so the two
// that use it share one instance.
struct LargeList {
  LargeList() {
    App();
    folder = FreshProgramFolder("lanternix-start");
    WriteChannels(1000, 100, context.dataFileLock,
                  [](int c) { return "http://news.example.cn/rss/" + std::to_string(c) + ".xml"; });
    registry = std::make_unique<platform::Registry>(folder / "registry.sqlite");
    registry->CreateKey(platform::Hive::CurrentUser, app::kConfigSection);
    registry->WriteNumber(platform::Hive::CurrentUser, app::kConfigSection, "UpdateAll", 0);
  }
  // The list is built on the first call only. The folder is set on every call, because another
  // benchmark may have switched it since; without that the window would look in the wrong place.
  static LargeList& Get() {
    static LargeList list;
    platform::OverrideProgramDirectoryForTesting(list.folder.string() + "/");
    return list;
  }
  fs::path folder;
  app::AppContext context;
  std::unique_ptr<platform::Registry> registry;
};

void BM_StartToUsableWindow(benchmark::State& state) {
  LargeList& large = LargeList::Get();
  NoTray tray;
  for (auto _ : state) {
    ui::FrameOptions options;
    options.registry = large.registry.get();
    options.withBrowser = false;
    auto frame = std::make_unique<ui::CMainFrame>(large.context, tray, options);
    frame->show();
    // Lets the events queued by show() run, so their cost is part of the start time.
    QApplication::processEvents();
    auto* tree = frame->findChild<ui::CChannelTree*>();
    if (tree->treeModel().rowCount() != 1000) state.SkipWithError("the tree was not filled");
    state.PauseTiming();
    // The window is destroyed with the clock stopped, so only creating and showing it are
    // measured.
    frame.reset();
    state.ResumeTiming();
  }
}
// Three repetitions of five windows each; the fixed counts keep the library from choosing many
// more of these slow passes.
BENCHMARK(BM_StartToUsableWindow)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(3);

void BM_SelectFirstChannel(benchmark::State& state) {
  LargeList& large = LargeList::Get();
  NoTray tray;
  ui::FrameOptions options;
  options.registry = large.registry.get();
  options.withBrowser = false;
  ui::CMainFrame frame(large.context, tray, options);
  frame.show();
  QApplication::processEvents();
  auto* tree = frame.findChild<ui::CChannelTree*>();
  auto* list = frame.findChild<ui::CLanternixView*>();
  const auto& nodes = tree->list().Children(model::kTopLevel);
  for (auto _ : state) {
    state.PauseTiming();
    // Moves the selection away, untimed, so that selecting node 0 below is a change in every pass.
    tree->SelectNode(nodes[1]);
    state.ResumeTiming();
    tree->SelectNode(nodes[0]);
    if (list->rows().size() != 100) state.SkipWithError("the list was not filled");
  }
  frame.close();
}
BENCHMARK(BM_SelectFirstChannel)->Unit(benchmark::kMillisecond);

}  // namespace
