/*
 * Covers a scroll area's viewport in one pass, with colours from the view's palette but the font
 * from the application.
 */
#include "ui/infra/empty_view_text.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainter>

namespace lanternix::ui {

void PaintEmptyViewText(QAbstractScrollArea& view, const QString& text) {
  QWidget* viewport = view.viewport();
  // Qt allows painting on the viewport only while it handles its paint event.
  QPainter painter(viewport);
  painter.fillRect(viewport->rect(), view.palette().color(QPalette::Base));
  painter.setPen(view.palette().color(QPalette::Text));
  painter.setFont(QApplication::font());
  painter.drawText(viewport->rect(), Qt::AlignCenter | Qt::TextSingleLine, text);
}

}  // namespace lanternix::ui
