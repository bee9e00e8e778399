// Several threads and several processes writing the same store at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry.h"

namespace lanternix::platform {
namespace {

namespace fs = std::filesystem;

constexpr int kWritesEach = 200;
constexpr const char* kKey = "Software\\Tolu\\Race";

fs::path StoreFile(const char* name) {
  const fs::path folder = fs::path(std::getenv("HOME")) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder / "registry.sqlite";
}

// Writes kWritesEach distinct values named after the writer; the number of
// failed writes comes back.
int WriteValues(Registry& registry, int writer) {
  int failures = 0;
  for (int i = 0; i < kWritesEach; ++i)
    if (!registry.WriteNumber(Hive::CurrentUser, kKey, "w" + std::to_string(writer) + "_" + std::to_string(i), i))
      ++failures;
  return failures;
}

int CountMissing(Registry& registry, int writers) {
  int missing = 0;
  for (int w = 0; w < writers; ++w)
    for (int i = 0; i < kWritesEach; ++i)
      if (registry.ReadNumber(Hive::CurrentUser, kKey, "w" + std::to_string(w) + "_" + std::to_string(i)) != i)
        ++missing;
  return missing;
}

// Forks one process per writer, lets them all start at once and returns how
// many did not end with status 0. Each child opens the store itself and ends
// with the exit status its writer gives.
int RunWritersAtOnce(const fs::path& file, int processes, const std::function<int(Registry&, int)>& writer) {
  int gate[2];
  if (pipe(gate) != 0) return processes;
  std::vector<pid_t> children;
  for (int p = 0; p < processes; ++p) {
    const pid_t child = fork();
    if (child < 0) break;
    if (child == 0) {
      close(gate[1]);
      char start;
      if (read(gate[0], &start, 1) < 0) _exit(3);
      Registry registry(file);
      _exit(writer(registry, p));
    }
    children.push_back(child);
  }
  close(gate[0]);
  // Closing the write end makes every child's read return: all start at once.
  close(gate[1]);
  int failed = processes - static_cast<int>(children.size());
  for (pid_t child : children) {
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
  }
  return failed;
}

TEST(RegistryConcurrencyTest, ProcessesWritingTheSameStoreAtOnceLoseNoWrite) {
  const fs::path file = StoreFile("processes");
  constexpr int kProcesses = 3;
  EXPECT_EQ(RunWritersAtOnce(file, kProcesses,
                             [](Registry& registry, int p) { return WriteValues(registry, p) == 0 ? 0 : 1; }),
            0)
      << "a child's writes failed";
  Registry registry(file);
  EXPECT_EQ(CountMissing(registry, kProcesses), 0);
  EXPECT_EQ(registry.ValueNames(Hive::CurrentUser, kKey).size(), std::size_t{kProcesses * kWritesEach});
}

// Regression: processes that opened a store another was still creating met its
// switch to WAL and failed to open, losing their writes.
TEST(RegistryConcurrencyTest, ProcessesCreatingTheStoreAtOnceAllOpenIt) {
  constexpr int kRounds = 20;
  constexpr int kProcesses = 6;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    const fs::path file = StoreFile("creating");
    EXPECT_EQ(RunWritersAtOnce(file, kProcesses,
                               [](Registry& registry, int p) {
                                 return registry.WriteNumber(Hive::CurrentUser, kKey, "p" + std::to_string(p), p) ? 0
                                                                                                                  : 1;
                               }),
              0)
        << "a process could not write";
    Registry registry(file);
    EXPECT_EQ(registry.ValueNames(Hive::CurrentUser, kKey).size(), std::size_t{kProcesses});
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
      EXPECT_EQ(entry.path().filename().string().find("damaged"), std::string::npos);
  }
}

TEST(RegistryConcurrencyTest, ThreadsSharingOneStoreAndThreadsWithTheirOwnLoseNoWrite) {
  const fs::path file = StoreFile("threads");
  Registry shared(file);
  constexpr int kThreads = 4;
  std::vector<int> failures(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      if (t % 2 == 0) {
        failures[t] = WriteValues(shared, t);
      } else {
        Registry own(file);
        failures[t] = WriteValues(own, t);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(kThreads, 0));
  EXPECT_EQ(CountMissing(shared, kThreads), 0);
}

}  // namespace
}  // namespace lanternix::platform
