// Where the update engine's jobs report, one call per message of the run: job
// start and end, new items for the popup and for the shown channel, the recount
// after a merge, the failure text for the status bar, the pool's all-done, and
// the run state for the toolbar and the popup.
//
// Every call but OnRunStateChanged is made synchronously from a worker thread:
// the GUI implements them as blocking invocations on its own thread (so the job
// waits, as for a sent message), the command line directly. Lists and documents
// passed by reference live in the job and are valid only during the call. The
// receiver of OnAllDone calls UpdateEngine::EndRun on the engine's thread.
// OnRunStateChanged is called on the engine's thread.
#pragma once

#include <string>
#include <vector>

#include "model/node_tree.h"
#include "model/rss_doc.h"

namespace lanternix::fetch {

class UpdateSink {
 public:
  virtual ~UpdateSink() = default;
  virtual void OnJobStarted(model::NodeId node) = 0;
  virtual void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) = 0;
  virtual void OnNewItemsForShown(const std::vector<model::RssItem>& items, model::NodeId node) = 0;
  // The channel's counts as its data file now holds them.
  virtual void OnRecount(model::ItemCounts counts, model::NodeId node) = 0;
  // A code-page text for the first pane of the status bar.
  virtual void OnStatusText(const std::string& text) = 0;
  // The channel's job failed; the text names the channel and the cause. A
  // receiver that keeps no per-channel state shows it as a status text.
  virtual void OnJobFailed(model::NodeId /*node*/, const std::string& text) { OnStatusText(text); }
  virtual void OnJobEnded(model::NodeId node) = 0;
  virtual void OnAllDone() = 0;
  virtual void OnRunStateChanged(bool updating) = 0;
};

}  // namespace lanternix::fetch
