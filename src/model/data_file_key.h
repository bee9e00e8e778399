// The name of a channel's data file, derived from its feed address (code-page
// bytes). Existing files are only found again if this rule stays exactly as it
// is: lower-case A-Z; strip from the start the characters of "http://" and from
// the end those of ".xml" (as character sets, not words); drop / \ : * ? " < > |
// . & =; keep A-Z a-z 0-9, turn a blank into "+" and every other byte into %XX;
// keep the last 256 characters. Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::model {

std::string DataFileKey(std::string_view address);

}  // namespace lanternix::model
