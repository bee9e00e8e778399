// The texts the browser frame derives from page titles: the tab caption, the
// tab's tool tip and the page menu's entries. Lengths are counted in bytes of
// the code page (GBK), as the reader's texts are stored, and a double-byte
// character is never cut in half. Pure functions, any thread.
#pragma once

#include <QString>

namespace lanternix::ui {

inline constexpr int kCaptionBytes = 19;
inline constexpr int kToolTipBytes = 79;
inline constexpr int kToolTipWidth = 300;  // pixels
inline constexpr int kPageMenuChars = 20;  // characters, then "..."
inline constexpr int kPageMenuTabEntries = 21;

// "about:blank" is shown as "空白页".
QString DisplayTitle(const QString& title);
QString TabCaption(const QString& title);
QString TabToolTip(const QString& title);
// "%d. " with the 1-based position, then the caption, cut after 20 characters.
QString PageMenuEntry(int position, const QString& caption);

}  // namespace lanternix::ui
