/*
 * Turns the update engine's reports into Qt signals on the thread this object lives in. Each
 * override wraps its emit in a closure and hands it to OnGuiThread, which alone decides between a
 * direct call and a blocking one.
 */
#include "ui/frame/frame_update_sink.h"

#include <QMetaObject>
#include <QThread>

namespace lanternix::ui {

// A blocking queued call to one's own thread would deadlock, so that case runs directly. In the
// other case the caller waits until the closure has run, which is why the closures may capture
// arguments on the caller's stack by reference.
void CFrameUpdateSink::OnGuiThread(const std::function<void()>& call) {
  if (QThread::currentThread() == thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(
      this, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void CFrameUpdateSink::OnJobStarted(model::NodeId node) {
  OnGuiThread([&] { emit jobStarted(node); });
}

void CFrameUpdateSink::OnJobEnded(model::NodeId node) {
  OnGuiThread([&] { emit jobEnded(node); });
}

void CFrameUpdateSink::OnNewItemsForPopup(const std::vector<model::RssItem>& items, model::NodeId node) {
  OnGuiThread([&] { emit newItemsForPopup(items, node); });
}

void CFrameUpdateSink::OnNewItemsForShown(const std::vector<model::RssItem>& items, model::NodeId node) {
  OnGuiThread([&] { emit newItemsForShown(items, node); });
}

void CFrameUpdateSink::OnRecount(model::ItemCounts counts, model::NodeId node) {
  OnGuiThread([&] { emit recount(counts, node); });
}

void CFrameUpdateSink::OnStatusText(const std::string& text) {
  OnGuiThread([&] { emit statusText(text); });
}

void CFrameUpdateSink::OnJobFailed(model::NodeId node, const std::string& text) {
  OnGuiThread([&] { emit jobFailed(node, text); });
}

void CFrameUpdateSink::OnAllDone() {
  OnGuiThread([&] { emit allDone(); });
}

void CFrameUpdateSink::OnRunStateChanged(bool updating) {
  OnGuiThread([&] { emit runStateChanged(updating); });
}

}  // namespace lanternix::ui
