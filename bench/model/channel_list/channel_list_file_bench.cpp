// Saving a 200-channel config.xml: what reading the old file back costs each
// save (the check that it is not damaged, the comparison that skips an
// unchanged list), next to the safe replace that a changed list pays.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/channel_list_file.h"

namespace lanternix::model {
namespace {

ChannelList MakeList(int channels, int unread) {
  ChannelList list;
  const NodeId group = list.AddGroup("group", false);
  for (int i = 0; i < channels; ++i) {
    ChannelInfo record;
    record.name = "channel " + std::to_string(i);
    record.link = "http://bench.example/feeds/" + std::to_string(i) + ".xml";
    record.AllNewsNum = 100;
    record.UnReadNewsNum = unread;
    list.AppendChannel(record, i % 2 ? group : kTopLevel);
  }
  return list;
}

// A temporary folder for the benchmark's file, removed at exit.
struct BenchFolder {
  BenchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "lanternix-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::filesystem::path path;
};

std::filesystem::path BenchFile() {
  static const BenchFolder folder;
  return folder.path / "config.xml";
}

void BM_SaveUnchangedList(benchmark::State& state) {
  const ChannelList list = MakeList(200, 3);
  if (!SaveChannelList(list, BenchFile())) std::abort();
  for (auto _ : state) benchmark::DoNotOptimize(SaveChannelList(list, BenchFile()));
}
BENCHMARK(BM_SaveUnchangedList)->Unit(benchmark::kMicrosecond);

void BM_SaveChangedList(benchmark::State& state) {
  const ChannelList lists[] = {MakeList(200, 3), MakeList(200, 4)};
  int next = 0;
  for (auto _ : state) benchmark::DoNotOptimize(SaveChannelList(lists[next++ % 2], BenchFile()));
}
BENCHMARK(BM_SaveChangedList)->Unit(benchmark::kMicrosecond);

void BM_LoadList(benchmark::State& state) {
  if (!SaveChannelList(MakeList(200, 3), BenchFile())) std::abort();
  for (auto _ : state) {
    ChannelList list;
    benchmark::DoNotOptimize(LoadChannelList(list, BenchFile()));
  }
}
BENCHMARK(BM_LoadList)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lanternix::model
