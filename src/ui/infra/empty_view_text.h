// The text an empty item view shows in its middle ("当前频道内容为空，请更新！"),
// shared by the trees and the item list. GUI thread only.
#pragma once

#include <QString>

class QAbstractScrollArea;

namespace lanternix::ui {

// Fills the view's viewport with its base colour and centres the text on it.
void PaintEmptyViewText(QAbstractScrollArea& view, const QString& text);

}  // namespace lanternix::ui
