// The work of one channel update after its download: parse a 500-item feed,
// load the channel's stored document from its data file, merge and save it
// (MergeDownloadedFeed, as the worker runs it). The argument is how many of the
// feed's items are new; before each run the data file is put back as it was.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "fetch/channel_update_job.h"
#include "model/channel_info.h"
#include "model/data_file.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;
using namespace lanternix;

constexpr int kFeedItems = 500;

// 500 items as a Chinese news portal writes them; items first..first+499.
std::string MakeFeed(int first) {
  std::string feed =
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\">\n<channel>\n"
      "<title>灯笼新闻 - 要闻</title>\n<link>http://news.example.cn/</link>\n"
      "<description>每日要闻与评论</description>\n<language>zh-cn</language>\n";
  for (int i = first; i < first + kFeedItems; ++i) {
    const std::string n = std::to_string(i);
    feed += "<item>\n<title>第" + n +
            "条：国务院常务会议部署进一步促进消费的措施</title>\n"
            "<link>http://news.example.cn/2005-06/01/content_" +
            n +
            ".htm</link>\n"
            "<description><![CDATA[<p>新华网北京6月1日电 国务院总理主持召开国务院常务会议，"
            "研究部署进一步扩大消费需求。会议指出，<b>消费</b>是经济增长的重要引擎。</p>]]></description>\n"
            "<author>新华社记者</author>\n<category>国内新闻</category>\n"
            "<pubDate>Wed, 01 Jun 2005 12:30:00 +0800</pubDate>\n</item>\n";
  }
  return feed + "</channel>\n</rss>\n";
}

// A program folder of its own, with the channel's data file holding the items
// 0..499 as a previous update left them.
struct PipelineSetup {
  fs::path folder;
  model::ChannelInfo channel;
  lanternix::model::DataFileLocks dataFileLock;
  std::string storedBytes;

  PipelineSetup() {
    std::string pattern = (fs::temp_directory_path() / "lanternix-pipeline-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    platform::OverrideProgramDirectoryForTesting(folder.string() + "/");
    model::EnsureDataDirectory();
    channel.name = "news";
    channel.link = "http://news.example.cn/rss/top.xml";
    channel.MaxNewsNum = kFeedItems;
    fetch::MergeDownloadedFeed(channel, MakeFeed(0), dataFileLock);
    platform::ReadWholeFile(model::DataFilePath(channel.link), storedBytes);
  }
  ~PipelineSetup() {
    platform::OverrideProgramDirectoryForTesting("");
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
};

void BM_JobPipeline(benchmark::State& state) {
  PipelineSetup setup;
  const int newItems = static_cast<int>(state.range(0));
  const std::string feed = MakeFeed(newItems);
  const fs::path dataFile = model::DataFilePath(setup.channel.link);
  for (auto _ : state) {
    state.PauseTiming();
    platform::ReplaceFileContents(dataFile, setup.storedBytes);
    state.ResumeTiming();
    fetch::MergeOutcome outcome = fetch::MergeDownloadedFeed(setup.channel, feed, setup.dataFileLock);
    if (static_cast<int>(outcome.added.size()) != newItems) state.SkipWithError("wrong number of new items");
    benchmark::DoNotOptimize(outcome);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
  state.counters["feed_kB"] = static_cast<double>(feed.size()) / 1024.0;
}
BENCHMARK(BM_JobPipeline)->Arg(0)->Arg(50)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
