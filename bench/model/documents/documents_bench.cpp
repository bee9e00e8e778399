// Channel documents at the size of a full channel: 1,000 items with 1 KB
// descriptions written to and read from a data file, and the merge of a
// 1,000-item feed into 1,000 stored items.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "model/data_file.h"
#include "model/rss_doc.h"

namespace lanternix::model {
namespace {

// Builds documents in memory with made-up items and times writing, reading, encoding and merging
// them. The link numbers start at firstLink, so two documents share exactly the links whose number
// ranges overlap. The write and read benchmarks use files in one temporary folder, while the
// encode and merge benchmarks stay in memory. A merge changes its document, so each pass starts
// from a new copy made while the clock is stopped.
RssDoc MakeDocument(int items, int firstLink, std::size_t descriptionSize) {
  RssDoc doc;
  doc.address = "http://bench.example/feed.xml";
  doc.channel[kChannelTitle] = "bench";
  for (int i = 0; i < items; ++i) {
    RssItem item;
    item.title = "item " + std::to_string(firstLink + i);
    item.link = "http://bench.example/articles/" + std::to_string(firstLink + i) + ".html";
    item.linkHash = LinkHash(item.link);
    item.description = std::string(descriptionSize, 'd');
    item.pubDate = "2024/01/02 03:04";
    doc.items.push_back(std::move(item));
  }
  return doc;
}

// A temporary folder for the benchmark's files, removed at exit.
struct BenchFolderHolder {
  BenchFolderHolder() {
    // mkdtemp overwrites the six X characters in place, so it needs this writable string, which
    // afterwards holds the real folder name.
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchFolderHolder() {
    // With an error_code the removal does not throw on a file system error, which in a destructor
    // would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

const std::filesystem::path& BenchFolder() {
  // Made on the first call and kept until exit, because the library may call a benchmark function
  // several times.
  static const BenchFolderHolder holder;
  return holder.path;
}

void BM_WriteDataFile(benchmark::State& state) {
  const RssDoc doc = MakeDocument(1000, 0, 1024);
  const auto file = BenchFolder() / "write";
  lanternix::model::DataFileLocks lock;
  for (auto _ : state) {
    // An empty result means success.
    if (!WriteDataFile(doc, file, lock).empty()) state.SkipWithError("write failed");
  }
  // The rate counts the bytes of the finished file, not the size of the document in memory.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(file)));
}
BENCHMARK(BM_WriteDataFile)->Unit(benchmark::kMillisecond);

void BM_ReadDataFile(benchmark::State& state) {
  const auto file = BenchFolder() / "read";
  lanternix::model::DataFileLocks lock;
  WriteDataFile(MakeDocument(1000, 0, 1024), file, lock);
  for (auto _ : state) {
    RssDoc doc;
    if (!ReadDataFile(doc, file, lock).empty() || doc.items.size() != 1000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(doc);
  }
}
BENCHMARK(BM_ReadDataFile)->Unit(benchmark::kMillisecond);

void BM_EncodeDataFile(benchmark::State& state) {
  const RssDoc doc = MakeDocument(1000, 0, 1024);
  for (auto _ : state) benchmark::DoNotOptimize(EncodeDataFile(doc));
}
BENCHMARK(BM_EncodeDataFile)->Unit(benchmark::kMillisecond);

// fresh items with links firstFresh .. firstFresh+999 into stored 0 .. 999.
void MergeBench(benchmark::State& state, int firstFresh) {
  // With firstFresh 0 all 1,000 links match stored ones; with 1000 the fresh links run from 1000
  // to 1999 and none match.
  const RssDoc stored = MakeDocument(1000, 0, 1024);
  const RssDoc fresh = MakeDocument(1000, firstFresh, 1024);
  for (auto _ : state) {
    state.PauseTiming();
    RssDoc doc = stored;
    state.ResumeTiming();
    auto added = doc.MergeFeed(fresh, fresh.channel, fresh.items);
    benchmark::DoNotOptimize(added);
    state.PauseTiming();  // freeing the copies is not part of the merge
    added = {};
    doc = {};
    state.ResumeTiming();
  }
}

// The engine's case: the freshly parsed items are no longer needed and move.
void BM_MergeFeedAllNewMoved(benchmark::State& state) {
  const RssDoc stored = MakeDocument(1000, 0, 1024);
  const RssDoc fresh = MakeDocument(1000, 1000, 1024);
  for (auto _ : state) {
    state.PauseTiming();
    RssDoc doc = stored;
    // The merge consumes this vector, so each pass needs its own copy, made while the clock is
    // stopped.
    std::vector<RssItem> parsed = fresh.items;
    state.ResumeTiming();
    auto added = doc.MergeFeed(fresh, fresh.channel, std::move(parsed));
    benchmark::DoNotOptimize(added);
    state.PauseTiming();
    added = {};
    doc = {};
    // Frees whatever the move left behind, outside the timed part.
    parsed = {};
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MergeFeedAllNewMoved)->Unit(benchmark::kMicrosecond);

void BM_MergeFeedAllStored(benchmark::State& state) { MergeBench(state, 0); }
void BM_MergeFeedAllNew(benchmark::State& state) { MergeBench(state, 1000); }
BENCHMARK(BM_MergeFeedAllStored)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MergeFeedAllNew)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lanternix::model
