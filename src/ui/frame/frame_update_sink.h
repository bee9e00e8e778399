// The main window's side of the update engine's reports. Worker threads call
// the sink; each call is carried to the GUI thread as a blocking queued
// invocation, so the job waits until the window has handled it, as for a sent
// message. Calls made on the GUI thread run at once.
//
// The handlers run on the GUI thread; empty handlers do nothing. Lists and
// documents passed by reference are valid only during the handler. The sink
// must outlive the engine that reports to it.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <string>
#include <vector>

#include "fetch/update_sink.h"

namespace lanternix::ui {

struct FrameUpdateHandlers {
  std::function<void(model::NodeId node, bool ended)> jobMark;
  std::function<void(const std::vector<model::RssItem>&, model::NodeId)> newItemsForPopup;
  std::function<void(const std::vector<model::RssItem>&, model::NodeId)> newItemsForShown;
  std::function<void(const model::RssDoc&, model::NodeId)> recount;
  std::function<void(const std::string& codePageText)> statusText;
  std::function<void()> allDone;
  std::function<void(bool updating)> runState;
};

class CFrameUpdateSink : public fetch::UpdateSink {
 public:
  CFrameUpdateSink(QObject* receiver, FrameUpdateHandlers handlers);

  void OnJobStarted(model::NodeId node) override;
  void OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) override;
  void OnNewItemsForShown(const std::vector<model::RssItem>& items, model::NodeId node) override;
  void OnRecount(const model::RssDoc& stored, model::NodeId node) override;
  void OnStatusText(const std::string& text) override;
  void OnJobEnded(model::NodeId node) override;
  void OnAllDone() override;
  void OnRunStateChanged(bool updating) override;

 private:
  // Runs the call on the receiver's thread and waits for it.
  void OnGuiThread(const std::function<void()>& call);

  QPointer<QObject> receiver_;
  FrameUpdateHandlers handlers_;
};

}  // namespace lanternix::ui
