// `lanternix-cli update` against N local feeds of M items each, served on
// 127.0.0.1 with ETags (feed_farm.h: nginx when installed):
//   cold: no data files and no HTTP cache before each run;
//   warm: everything from the previous run, so every server answers 304;
// and the floor: the same feeds fetched by plain curl, 3 at a time
// (xargs -P 3 -n 20 curl), from the same farm in the same repetition; for warm
// runs with "If-None-Match: *", which every feed answers with a 304, so that
// the floor holds the same answers as the run. Each run is a real process:
// the wall time is the benchmark's time; the counters are its CPU time (user +
// system), its peak resident memory, the curl floor's wall time and the ratio
// to it, and the fsync and fdatasync calls of one more run made under
// `strace -c -f` (not timed).
//
// Cold runs find no data files and no cache, but nothing is deleted before
// them: the files of the previous run are moved aside and removed when the
// program ends. On an ext4 without a journal, every new file would otherwise
// be allocated past each inode deleted in the last minutes (the file system
// skips them), a cost of the benchmark's set-up that grows with the square of
// the feed count and that no user's first update pays.
// LANTERNIX_CLI names another lanternix-cli to measure (an older build).
//
// Run: bench/run_cli_update_bench (medians of 7 repetitions of one run each).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "feed_farm.h"
#include "model/channel_list.h"
#include "model/channel_list_file.h"

namespace {

namespace fs = std::filesystem;

// Where cold runs move the files of the run before; removed at exit.
class SetAside {
 public:
  void Move(const fs::path& from) {
    std::error_code ec;
    if (!fs::exists(from, ec)) return;
    if (folder_.empty()) {
      std::string pattern = (fs::temp_directory_path() / "lanternix-cli-bench-old-XXXXXX").string();
      if (!mkdtemp(pattern.data())) std::abort();
      folder_ = pattern;
      lanternix::bench::RemovedAtExit().Add(folder_);
    }
    fs::rename(from, folder_ / std::to_string(count_++), ec);
    if (ec) fs::remove_all(from, ec);
  }

 private:
  fs::path folder_;
  int count_ = 0;
};
SetAside g_setAside;

std::string CliProgram() {
  if (const char* program = std::getenv("LANTERNIX_CLI"); program && *program) return program;
  return std::string(LANTERNIX_BIN_DIR) + "/lanternix-cli";
}
using Clock = std::chrono::steady_clock;
namespace model = lanternix::model;
using lanternix::bench::FeedFarm;
using lanternix::bench::MakeFeedFarm;

// What one child process took.
struct ProcessCost {
  double wallSeconds = 0;
  double cpuSeconds = 0;
  double peakMiB = 0;
  int status = -1;
};

// Runs argv with the environment plus extra, output discarded.
ProcessCost Run(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv) {
  std::vector<std::string> environment = extraEnv;
  for (char** entry = environ; *entry; ++entry) environment.emplace_back(*entry);
  std::vector<char*> args, env;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  for (const auto& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ProcessCost cost;
  const auto started = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return cost;
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  cost.wallSeconds = std::chrono::duration<double>(Clock::now() - started).count();
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  cost.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  cost.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
  cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return cost;
}

// A program folder with config.xml listing the farm's feeds, and the user
// folders (settings, cache) of the runs.
class UpdateSetup {
 public:
  explicit UpdateSetup(const FeedFarm& farm) {
    std::string pattern = (fs::temp_directory_path() / "lanternix-cli-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    root_ = pattern;
    fs::create_directories(root_ / "program");
    model::ChannelList list;
    for (int i = 0; i < farm.count(); ++i) {
      model::ChannelInfo record;
      record.name = "feed" + std::to_string(i);
      record.link = farm.Url(i);
      list.AppendChannel(record);
    }
    if (!model::SaveChannelList(list, root_ / "program" / "config.xml")) std::abort();
    std::ofstream urls(root_ / "urls");
    for (int i = 0; i < farm.count(); ++i) urls << farm.Url(i) << "\n";
  }
  ~UpdateSetup() { g_setAside.Move(root_); }

  // No data files, no cache.
  void MakeCold() const {
    g_setAside.Move(root_ / "program" / "Data");
    g_setAside.Move(root_ / "cache");
  }
  std::vector<std::string> UpdateCommand() const {
    return {CliProgram(), "update", "--dir", (root_ / "program").string()};
  }
  std::vector<std::string> Environment() const {
    return {"XDG_CACHE_HOME=" + (root_ / "cache").string(), "XDG_CONFIG_HOME=" + (root_ / "config").string()};
  }
  // The floor: every feed fetched by curl, 3 at a time; conditional, when
  // every answer is to be a 304.
  std::vector<std::string> CurlCommand(bool conditional = false) const {
    const std::string condition = conditional ? " -H 'If-None-Match: *'" : "";
    return {"sh", "-c",
            "xargs -P 3 -n 20 curl -s" + condition + " -o /dev/null < " + (root_ / "urls").string() + " > /dev/null"};
  }
  fs::path root() const { return root_; }

 private:
  fs::path root_;
};

// The fsync and fdatasync calls of one run, counted by strace.
int CountFlushes(const UpdateSetup& setup) {
  const fs::path report = setup.root() / "strace.txt";
  std::vector<std::string> argv = {"strace", "-f", "-c", "-e", "trace=fsync,fdatasync", "-o", report.string()};
  for (const auto& arg : setup.UpdateCommand()) argv.push_back(arg);
  if (Run(argv, setup.Environment()).status != 0) return -1;
  std::ifstream in(report);
  std::string line;
  int total = 0;
  const std::regex row(R"(^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)\s+(?:\d+\s+)?(fsync|fdatasync)\s*$)");
  while (std::getline(in, line)) {
    std::smatch match;
    if (std::regex_match(line, match, row)) total += std::stoi(match[1]);
  }
  return total;
}

void BM_CliUpdate(benchmark::State& state) {
  const int feeds = static_cast<int>(state.range(0));
  const int items = static_cast<int>(state.range(1));
  const bool warm = state.range(2) != 0;
  const std::unique_ptr<FeedFarm> farm = MakeFeedFarm(feeds, items);
  const UpdateSetup setup(*farm);
  state.SetLabel(farm->server());
  setup.MakeCold();
  if (warm && Run(setup.UpdateCommand(), setup.Environment()).status != 0) {
    state.SkipWithError("the first update failed");
    return;
  }
  double cpu = 0, peak = 0, wall = 0, floor = 0;
  for (auto _ : state) {
    if (!warm) setup.MakeCold();
    const ProcessCost cost = Run(setup.UpdateCommand(), setup.Environment());
    if (cost.status != 0) {
      state.SkipWithError("lanternix-cli update failed");
      return;
    }
    state.SetIterationTime(cost.wallSeconds);
    wall += cost.wallSeconds;
    cpu += cost.cpuSeconds;
    peak = std::max(peak, cost.peakMiB);
    state.PauseTiming();
    const ProcessCost curl = Run(setup.CurlCommand(warm), {});
    state.ResumeTiming();
    if (curl.status != 0) {
      state.SkipWithError("curl failed");
      return;
    }
    floor += curl.wallSeconds;
  }
  if (!warm) setup.MakeCold();
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak;
  state.counters["floor_s"] = benchmark::Counter(floor, benchmark::Counter::kAvgIterations);
  state.counters["x_floor"] = floor > 0 ? wall / floor : 0;
  state.counters["fsyncs"] = CountFlushes(setup);
}
BENCHMARK(BM_CliUpdate)
    ->ArgNames({"feeds", "items", "warm"})
    ->Args({200, 50, 0})
    ->Args({200, 50, 1})
    ->Args({1000, 50, 0})
    ->Args({1000, 50, 1})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_CurlFloor(benchmark::State& state) {
  const std::unique_ptr<FeedFarm> farm =
      MakeFeedFarm(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  const UpdateSetup setup(*farm);
  state.SetLabel(farm->server());
  double cpu = 0, peak = 0;
  for (auto _ : state) {
    const ProcessCost cost = Run(setup.CurlCommand(), {});
    if (cost.status != 0) {
      state.SkipWithError("curl failed");
      return;
    }
    state.SetIterationTime(cost.wallSeconds);
    cpu += cost.cpuSeconds;
    peak = std::max(peak, cost.peakMiB);
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu, benchmark::Counter::kAvgIterations);
  state.counters["peak_MiB"] = peak;
}
BENCHMARK(BM_CurlFloor)
    ->ArgNames({"feeds", "items"})
    ->Args({200, 50})
    ->Args({1000, 50})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
