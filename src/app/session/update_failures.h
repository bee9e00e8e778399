// UpdateFailures: which channels failed their last update, with the cause and
// when, and what failed in the current run. A channel's mark stays until one
// of its updates ends without a failure; the run's list starts empty with
// each run, so the window can say "3 个频道更新失败" at once for all of them.
//
// Qt-free; GUI thread only. Texts are code-page bytes as the update reports them.
//
//   failures.StartRun();
//   failures.JobStarted(node); failures.JobFailed(node, text, now); failures.JobEnded(node);
//   if (const auto* failure = failures.Of(node)) show failure->text;
#pragma once

#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "model/node_tree.h"

namespace lanternix::app {

class UpdateFailures {
 public:
  struct Failure {
    std::string text;
    std::time_t when = 0;
  };
  struct RunFailure {
    model::NodeId node = model::kNoNode;
    Failure failure;
  };

  void StartRun() { run_.clear(); }
  void JobStarted(model::NodeId node) { failedJobs_.erase(node); }
  void JobFailed(model::NodeId node, std::string text, std::time_t when);
  // True when the job's end took the channel's mark away (it succeeded).
  bool JobEnded(model::NodeId node);
  // A channel that went keeps no mark.
  void Forget(model::NodeId node);

  const Failure* Of(model::NodeId node) const;
  const std::vector<RunFailure>& run() const { return run_; }

 private:
  std::map<model::NodeId, Failure> marks_;
  std::set<model::NodeId> failedJobs_;
  std::vector<RunFailure> run_;
};

}  // namespace lanternix::app
