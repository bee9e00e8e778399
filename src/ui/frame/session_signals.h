// SessionSignals: the reading session's host on the GUI side. It turns what
// the session tells about the shown document into Qt signals, which the frame's
// wiring connects to the item list. GUI thread only.
#pragma once

#include <QObject>

#include "app/session/reading_session.h"

namespace lanternix::ui {

class SessionSignals : public QObject, public app::ReadingSessionHost {
  Q_OBJECT

 public:
  using QObject::QObject;

  void ShownItemsAdded(int first) override { emit shownItemsAdded(first); }
  void ShownDocumentReloaded() override { emit shownDocumentReloaded(); }
  void ShownChannelCleared() override { emit shownChannelCleared(); }

 signals:
  void shownItemsAdded(int first);
  void shownDocumentReloaded();
  void shownChannelCleared();
};

}  // namespace lanternix::ui
