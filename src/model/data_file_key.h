// The name of a channel's data file, derived from its feed address (code-page
// bytes). Existing files are only found again if this rule stays exactly as it
// is: lower-case A-Z; strip from the start the characters of "http://" and from
// the end those of ".xml" (as character sets, not words); drop / \ : * ? " < > |
// . & =; keep A-Z a-z 0-9, turn a blank into "+" and every other byte into %XX;
// keep the last 255 characters (the longest file name). Pure and thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanternix::model {

inline constexpr std::size_t kMaxDataFileKeyLength = 255;

std::string DataFileKey(std::string_view address);

}  // namespace lanternix::model
