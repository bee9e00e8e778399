/*
 * Keeps the latest failure per channel in marks_ and per run in run_, while failedJobs_ carries a
 * failure from JobFailed to the JobEnded that follows it.
 */
#include "app/session/update_failures.h"

#include <algorithm>

namespace lanternix::app {

void UpdateFailures::JobFailed(model::NodeId node, std::string text, std::time_t when) {
  failedJobs_.insert(node);
  Failure failure{std::move(text), when};
  // One line per channel in a run: its latest cause.
  auto same = std::find_if(run_.begin(), run_.end(), [node](const RunFailure& entry) { return entry.node == node; });
  if (same != run_.end()) {
    // Copied rather than moved, because the text is still needed for marks_ below.
    same->failure = failure;
  } else {
    run_.push_back({node, failure});
  }
  marks_[node] = std::move(failure);
}

bool UpdateFailures::JobEnded(model::NodeId node) {
  // A failed job ends here too: its entry is used up and the mark stays, so it takes a later end
  // without a failure to clear it.
  if (failedJobs_.erase(node) != 0) return false;
  return marks_.erase(node) != 0;
}

void UpdateFailures::Forget(model::NodeId node) {
  marks_.erase(node);
  failedJobs_.erase(node);
  std::erase_if(run_, [node](const RunFailure& entry) { return entry.node == node; });
}

const UpdateFailures::Failure* UpdateFailures::Of(model::NodeId node) const {
  const auto found = marks_.find(node);
  return found == marks_.end() ? nullptr : &found->second;
}

}  // namespace lanternix::app
