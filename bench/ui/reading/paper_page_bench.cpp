// Newspaper pages of a 500-item channel: building the page text alone, and the
// whole step from selecting the channel (its document read from its data file)
// to the browser's load-finished event of the written page, with the real
// engine offscreen. Run: QT_QPA_PLATFORM=offscreen bench/bench_paper_page
// (as root also QTWEBENGINE_DISABLE_SANDBOX=1).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWebEngineView>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "fetch/feed_date.h"
#include "model/data_file.h"
#include "model/data_file_locks.h"
#include "model/newspaper_page.h"
#include "model/rss_doc.h"
#include "platform/paths.h"
#include "ui/reading/html_frame.h"
#include "ui/reading/paper_page.h"
#include "ui/reading/web_browser.h"

namespace {

// Makes one channel in memory and measures it in two ways. The first benchmark calls the page
// builder directly on rows that point into the document. The second saves the document once, then
// in each pass loads it, hands its rows to a browser frame and runs an event loop until the page
// has loaded. main redirects the program's folders and creates the QApplication before a benchmark
// runs, since both the saved document and the frame depend on that.
constexpr int kItems = 500;
const std::string kAddress = "http://127.0.0.1/bench/feed.xml";

lanternix::model::RssDoc MakeChannel() {
  lanternix::model::RssDoc doc;
  doc.address = kAddress;
  doc.channel[lanternix::model::kChannelTitle] = "Bench channel";
  for (int i = 0; i < kItems; ++i) {
    lanternix::model::RssItem item;
    item.title = "Item number " + std::to_string(i) + " \xD0\xC2\xCE\xC5\xB1\xEA\xCC\xE2";
    item.link = "http://news.example.com/2026/12/18/item" + std::to_string(i) + ".html";
    item.category = "\xBF\xC6\xBC\xBC";
    item.pubDate = "Fri, 18 Dec 2026 08:30:00 +0800";
    item.description =
        "<p>A paragraph of <b>summary</b> text with a <a href=\"http://news.example.com/"
        "x\">link</a> and a picture <img src=\"http://127.0.0.1:9/p.png\" width=10>"
        " \xD5\xAA\xD2\xAA\xC4\xDA\xC8\xDD\xD5\xAA\xD2\xAA\xC4\xDA\xC8\xDD.</p>";
    doc.items.push_back(item);
  }
  return doc;
}

// The rows hold pointers into doc.items, so the document must outlive them and its items must not
// be added to or removed meanwhile.
std::vector<lanternix::model::PaperRow> RowsOf(const lanternix::model::RssDoc& doc) {
  std::vector<lanternix::model::PaperRow> rows;
  for (int i = 0; i < doc.TotalCount(); ++i)
    rows.push_back({0xFFFF0000u | static_cast<std::uint32_t>(i), &doc.items[i]});
  return rows;
}

void BM_BuildPaperText(benchmark::State& state) {
  const lanternix::model::RssDoc doc = MakeChannel();
  const std::vector<lanternix::model::PaperRow> rows = RowsOf(doc);
  const std::string pageTemplate = *lanternix::ui::PaperTemplate(0);
  lanternix::model::PaperRequest request;
  // This limit is the benchmark's argument; the builder is handed all 500 rows even when it is
  // 100.
  request.maxItems = static_cast<int>(state.range(0));
  request.pageTitle = doc.channel[lanternix::model::kChannelTitle];
  request.script = lanternix::ui::PaperScript(false);
  // The builder gets its times through this function, so date formatting done for the page is part
  // of the measured time.
  request.formatTime = [](const lanternix::model::RssItem& item) {
    return lanternix::fetch::FormatFeedDate(item.pubDate);
  };
  for (auto _ : state) {
    // A new nonce is made for each page, and making it is timed too.
    request.nonce = lanternix::ui::NewNonce();
    benchmark::DoNotOptimize(lanternix::model::BuildPaperText(pageTemplate, request, rows));
  }
}
BENCHMARK(BM_BuildPaperText)
    ->Arg(100)
    ->Arg(kItems)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The frame lives for the whole program, as in the reader.
lanternix::ui::CHtmlFrame& Frame() {
  // Held by a pointer that is never deleted, so no widget is destroyed at exit after main's
  // QApplication has gone. The first call creates the frame and therefore needs that application
  // to exist.
  static auto* frame = [] {
    auto* f = new lanternix::ui::CHtmlFrame(nullptr, true);
    f->resize(900, 700);
    f->show();
    return f;
  }();
  return *frame;
}

void BM_SelectChannelToLoadFinished(benchmark::State& state) {
  lanternix::model::DataFileLocks lock;
  // Saved once, outside the timing; each pass finds it again through kAddress.
  MakeChannel().SaveDocument(lock);
  lanternix::ui::CHtmlFrame& frame = Frame();
  frame.SetPaperSettings({0, static_cast<int>(state.range(0)), false});
  QWebEngineView* view = frame.currentView()->browser();
  for (auto _ : state) {
    QEventLoop loop;
    // Connected before the page is requested, so the event cannot be missed.
    auto done = QObject::connect(view, &QWebEngineView::loadFinished, &loop, &QEventLoop::quit);
    // Ends the wait after 10 seconds if no load-finished event comes; such a pass is still
    // counted, with that long time. The timer is tied to this pass's loop, so it cannot fire into
    // a later one.
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    lanternix::model::RssDoc shown;
    shown.LoadDocument(kAddress, lanternix::model::kUnlimitedItems, lock);
    // The rows point into shown, which lives until the end of the pass and so throughout the wait
    // below.
    frame.ShowChannelPage(RowsOf(shown), lanternix::ui::PaperTitle(shown, nullptr));
    loop.exec();
    QObject::disconnect(done);
  }
}
// Real time is used because the thread mostly waits in the event loop while the browser engine
// works elsewhere, and its own CPU time would miss that.
BENCHMARK(BM_SelectChannelToLoadFinished)
    ->Arg(100)
    ->Arg(kItems)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-bench-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return 1;
  lanternix::platform::OverrideUserFoldersForTesting(pattern);
  lanternix::platform::OverrideProgramDirectoryForTesting(pattern + "/");
  lanternix::model::EnsureDataDirectory();
  // Set before Qt starts, so temporary files placed by TMPDIR land in the folder that is removed
  // at the end.
  setenv("TMPDIR", pattern.c_str(), 1);
  // Qt picks its platform when QApplication is constructed, so this has to come first. A platform
  // chosen by the caller is kept.
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::filesystem::remove_all(pattern);
  return 0;
}
