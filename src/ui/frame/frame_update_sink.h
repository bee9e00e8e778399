// The main window's side of the update engine's reports: each report becomes
// a Qt signal of this object, which the frame's wiring connects. Worker
// threads call the sink; each call is carried to the GUI thread as a blocking
// queued invocation, so the job waits until the signal has been handled, as
// for a sent message. Calls made on the GUI thread emit at once.
//
// Lives on the GUI thread. Lists and documents passed by reference are valid
// only while the signal is handled (connect directly). The sink must outlive
// the engine that reports to it.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

#include "fetch/update_sink.h"

namespace lanternix::ui {

class CFrameUpdateSink : public QObject, public fetch::UpdateSink {
  Q_OBJECT

 public:
  using QObject::QObject;

  void OnJobStarted(model::NodeId node) override;
  void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) override;
  void OnNewItemsForShown(const std::vector<model::RssItem>& items, model::NodeId node) override;
  void OnRecount(model::ItemCounts counts, model::NodeId node) override;
  void OnStatusText(const std::string& text) override;
  void OnJobFailed(model::NodeId node, const std::string& text) override;
  void OnJobEnded(model::NodeId node) override;
  void OnAllDone() override;
  void OnRunStateChanged(bool updating) override;

 signals:
  void jobStarted(lanternix::model::NodeId node);
  void jobEnded(lanternix::model::NodeId node);
  void newItemsForPopup(const std::vector<lanternix::model::RssItem>& items, lanternix::model::NodeId node);
  void newItemsForShown(const std::vector<lanternix::model::RssItem>& items, lanternix::model::NodeId node);
  void recount(lanternix::model::ItemCounts counts, lanternix::model::NodeId node);
  // Code-page text for the first pane of the status bar.
  void statusText(const std::string& codePageText);
  // The channel's job failed (code-page text naming it and the cause).
  void jobFailed(lanternix::model::NodeId node, const std::string& codePageText);
  void allDone();
  void runStateChanged(bool updating);

 private:
  // Runs the call on this object's thread and waits for it.
  void OnGuiThread(const std::function<void()>& call);
};

}  // namespace lanternix::ui
