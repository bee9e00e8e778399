// The mailto: address with which an item is recommended to a friend. Texts are
// inserted percent-encoded as UTF-8 (RFC 6068), with line breaks and other
// control characters of the title turned into spaces, so nothing from a feed
// can add a header field. Lengths are those of the address as handed over.
// Pure functions; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lanternix::ui {

// The length limit of an address handed to the system on this platform family.
inline constexpr std::size_t kMailtoLimit = 2084;

// Code-page title, link and description; the portal address ends the closing
// line. The description is cut at a character with "..." when the address
// would pass the limit.
std::string RecommendMailto(std::string_view title, std::string_view link, std::string_view description,
                            std::string_view portal, std::size_t limit = kMailtoLimit);
// The short form tried when the first could not be handed over.
std::string ShortRecommendMailto(std::string_view title, std::string_view link, std::size_t limit = kMailtoLimit);

// Percent-encoding of UTF-8 text: every byte but A-Z a-z 0-9 - . _ ~.
std::string PercentEncode(std::string_view utf8);

}  // namespace lanternix::ui
