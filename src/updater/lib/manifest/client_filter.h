// The client filter of a package (its "ci" attribute): items separated by ";",
// each a number n, a range a~b, or "-", after which numbers and ranges exclude.
// A list that begins with "-" admits every client it does not exclude; any
// other list admits only the clients it names before its first "-", less those
// named after it. Items of any other form are ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace yfb {

// clientId is the callback's number, or nullopt without a callback. No
// callback, client 0 and an empty filter always match.
bool ClientMatches(std::string_view filter, std::optional<std::uint32_t> clientId);

}  // namespace yfb
