// Parsing speed and peak memory of a 20 MB RSS 2.0 feed, in process: the
// pre-pass, the conversion to the code page, TinyXML and item building
// together. Reports feed bytes per second and, as counters, the peak of the
// heap the parse allocates (live bytes above those before it), in MiB and as a
// multiple of the feed's size.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>

#include "fetch/feed_parser.h"
#include "large_feed.h"

namespace {

// Live heap bytes, counted by the replaced global operator new and delete
// below; each block carries its size in front of it.
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  char* block = static_cast<char*>(std::malloc(size + kHeader));
  if (block == nullptr) throw std::bad_alloc();
  *reinterpret_cast<std::size_t*>(block) = size;
  const long long live = liveBytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
  long long peak = peakBytes.load();
  while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
  }
  return block + kHeader;
}

void Release(void* pointer) {
  if (pointer == nullptr) return;
  char* block = static_cast<char*>(pointer) - kHeader;
  liveBytes.fetch_sub(static_cast<long long>(*reinterpret_cast<std::size_t*>(block)));
  std::free(block);
}

constexpr std::size_t kFeedBytes = 20u << 20;

void ParseWholeFeed(benchmark::State& state, const std::string& feed) {
  long long peakAbove = 0;
  for (auto _ : state) {
    const long long before = liveBytes.load();
    peakBytes.store(before);
    lanternix::model::RssDoc doc;
    const std::string result = lanternix::fetch::ParseFeed(feed, doc, lanternix::model::kUnlimitedItems);
    if (!result.empty() || doc.items.empty()) state.SkipWithError("feed not parsed");
    benchmark::DoNotOptimize(doc);
    peakAbove = std::max(peakAbove, peakBytes.load() - before);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(feed.size()));
  state.counters["peak_MiB"] = static_cast<double>(peakAbove) / (1 << 20);
  state.counters["peak_x_feed"] = static_cast<double>(peakAbove) / static_cast<double>(feed.size());
}

void BM_Parse20MbRss2(benchmark::State& state) {
  static const std::string feed = lanternix::bench::MakeLargeRss2Feed(kFeedBytes);
  ParseWholeFeed(state, feed);
}
BENCHMARK(BM_Parse20MbRss2)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void BM_Parse20MbRss2BareAmpersands(benchmark::State& state) {
  static const std::string feed =
      lanternix::bench::MakeLargeRss2Feed(kFeedBytes, lanternix::bench::LinkStyle::kBareAmpersand);
  ParseWholeFeed(state, feed);
}
BENCHMARK(BM_Parse20MbRss2BareAmpersands)->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { Release(pointer); }
