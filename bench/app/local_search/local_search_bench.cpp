// The local search over all channels at the largest size a user meets: 1,000
// channels of 1,000 items with 1 KB descriptions (about 1 GB of data files,
// in the page cache after the first pass), for a word that only a few
// descriptions hold. The files are written once per run to a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/local_search.h"
#include "model/data_file.h"
#include "platform/atomic_file.h"

namespace lanternix::app {
namespace {

namespace fs = std::filesystem;

constexpr int kChannels = 1000;
constexpr int kItems = 1000;

std::string Description(int channel, int item) {
  std::string text;
  text.reserve(1024);
  while (text.size() < 1000)
    text += "Ordinary words of an ordinary article, nothing to see " + std::to_string(item) + ". ";
  if (channel % 100 == 7 && item % 250 == 3) text += " Quetzalcoatl ";
  return text;
}

// The channels and their data files, made on first use and removed at exit.
struct Library {
  fs::path folder;
  std::vector<model::ChannelInfo> channels;

  Library() {
    std::string pattern = (fs::temp_directory_path() / "lanternix-search-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    folder = pattern;
    for (int c = 0; c < kChannels; ++c) {
      model::ChannelInfo info;
      info.name = "channel " + std::to_string(c);
      info.link = "http://bench.example/" + std::to_string(c) + ".xml";
      info.MaxNewsNum = kItems;
      model::RssDoc doc;
      doc.address = info.link;
      for (int i = 0; i < kItems; ++i) {
        model::RssItem item;
        item.title = "item " + std::to_string(i);
        item.link = info.link + "#" + std::to_string(i);
        item.linkHash = model::LinkHash(item.link);
        item.description = Description(c, i);
        item.pubDate = "2024/01/02 03:04";
        doc.items.push_back(std::move(item));
      }
      if (!platform::ReplaceFileContents(folder / std::to_string(c), model::EncodeDataFile(doc))) std::abort();
      channels.push_back(info);
    }
  }
  ~Library() { fs::remove_all(folder); }
  // info is one of channels.
  fs::path FileOf(const model::ChannelInfo& info) const { return folder / std::to_string(&info - channels.data()); }
};

Library& SharedLibrary() {
  static Library library;
  return library;
}

void BM_SearchAllChannelsForARareWord(benchmark::State& state) {
  Library& library = SharedLibrary();
  std::vector<SearchChannel> all;
  for (std::size_t i = 0; i < library.channels.size(); ++i)
    all.push_back({static_cast<std::int32_t>(i), &library.channels[i]});
  const DocumentLoader load = [&library](const model::ChannelInfo& info, model::RssDoc& doc) {
    std::string bytes;
    if (!platform::ReadWholeFile(library.FileOf(info), bytes)) return false;
    return model::DecodeDataFile(bytes, doc).empty();
  };
  SearchQuery query;
  query.keyword = "QUETZALCOATL";
  query.field = SearchField::Summary;
  query = NormaliseQuery(query);
  int found = 0;
  for (auto _ : state) {
    const SearchOutcome outcome = SearchChannels(query, all, load, 1000, static_cast<unsigned>(state.range(0)));
    found = outcome.total;
    benchmark::DoNotOptimize(outcome.hits.data());
  }
  state.counters["found"] = found;
}
BENCHMARK(BM_SearchAllChannelsForARareWord)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace lanternix::app
