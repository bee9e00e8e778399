#include "ui/frame/frame_update_sink.h"

#include <QMetaObject>
#include <QThread>

namespace lanternix::ui {

CFrameUpdateSink::CFrameUpdateSink(QObject* receiver, FrameUpdateHandlers handlers)
    : receiver_(receiver), handlers_(std::move(handlers)) {}

void CFrameUpdateSink::OnGuiThread(const std::function<void()>& call) {
  QObject* receiver = receiver_.data();
  if (!receiver) return;
  if (QThread::currentThread() == receiver->thread()) {
    call();
    return;
  }
  QMetaObject::invokeMethod(receiver, [&call] { call(); }, Qt::BlockingQueuedConnection);
}

void CFrameUpdateSink::OnJobStarted(model::NodeId node) {
  if (handlers_.jobMark) OnGuiThread([&] { handlers_.jobMark(node, false); });
}

void CFrameUpdateSink::OnJobEnded(model::NodeId node) {
  if (handlers_.jobMark) OnGuiThread([&] { handlers_.jobMark(node, true); });
}

void CFrameUpdateSink::OnNewItemsForPopup(const std::vector<model::RssItem>& items,
                                          model::NodeId node) {
  if (handlers_.newItemsForPopup) OnGuiThread([&] { handlers_.newItemsForPopup(items, node); });
}

void CFrameUpdateSink::OnNewItemsForShown(const std::vector<model::RssItem>& items,
                                          model::NodeId node) {
  if (handlers_.newItemsForShown) OnGuiThread([&] { handlers_.newItemsForShown(items, node); });
}

void CFrameUpdateSink::OnRecount(const model::RssDoc& stored, model::NodeId node) {
  if (handlers_.recount) OnGuiThread([&] { handlers_.recount(stored, node); });
}

void CFrameUpdateSink::OnStatusText(const std::string& text) {
  if (handlers_.statusText) OnGuiThread([&] { handlers_.statusText(text); });
}

void CFrameUpdateSink::OnAllDone() {
  if (handlers_.allDone) OnGuiThread([&] { handlers_.allDone(); });
}

void CFrameUpdateSink::OnRunStateChanged(bool updating) {
  if (handlers_.runState) OnGuiThread([&] { handlers_.runState(updating); });
}

}  // namespace lanternix::ui
