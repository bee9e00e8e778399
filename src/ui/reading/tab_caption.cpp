/*
 * Derives tab captions, tool tips and page menu entries from a title, measuring it in stored bytes
 * or in whole characters.
 */
#include "ui/reading/tab_caption.h"

#include <QList>

#include "platform/codepage.h"
#include "ui/infra/code_page_text.h"

namespace lanternix::ui {
namespace {

QString CutBytes(const QString& text, int maxBytes) {
  const std::string bytes = Stored(text);
  const std::string_view cut = platform::CutWithoutSplitting(bytes, static_cast<std::size_t>(maxBytes));
  return Shown(cut);
}

}  // namespace

QString DisplayTitle(const QString& title) {
  return title == QLatin1String("about:blank") ? QStringLiteral("空白页") : title;
}

QString TabCaption(const QString& title) { return CutBytes(DisplayTitle(title), kCaptionBytes); }

QString TabToolTip(const QString& title) { return CutBytes(DisplayTitle(title), kToolTipBytes); }

QString PageMenuEntry(int position, const QString& caption) {
  const QString text = QStringLiteral("%1. ").arg(position) + caption;
  // UCS-4 counts a surrogate pair as one character, so the cut cannot halve one. The number counts
  // too: "7. " takes 3 of the 20, which leaves 17 for the caption.
  const QList<uint> chars = text.toUcs4();
  if (chars.size() <= kPageMenuChars) return text;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), kPageMenuChars) +
         QStringLiteral("...");
}

}  // namespace lanternix::ui
