// Shown and Stored: the conversions between the text the widgets hold (UTF-8
// QString) and the code-page bytes the channel list, favorites and settings
// keep. Neither fails: a byte that does not convert becomes "?".
//
// Any thread; no state.
#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace lanternix::ui {

inline QString Shown(std::string_view codePage) { return QString::fromStdString(platform::CodePageToUtf8(codePage)); }

inline std::string Stored(const QString& text) { return platform::Utf8ToCodePage(text.toStdString()); }

}  // namespace lanternix::ui
