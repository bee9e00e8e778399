// The escaping of addresses and query values that the data-file names and the
// news search queries share: ASCII letters and digits stay, a space becomes
// "+", every other byte "%XX" in upper-case hexadecimal. Pure.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::model {

// Appends the escaped bytes to out.
void AppendEscapedBytes(std::string_view bytes, std::string& out);

}  // namespace lanternix::model
