/*
 * Decides whether a client number passes a filter list by reading the items once from left to
 * right. A match before the first "-" admits, a match after it rejects at once. With "1~5;-;3"
 * client 4 is admitted, client 3 is admitted and then rejected, and client 9 fails at the "-".
 */
#include "updater/lib/manifest/client_filter.h"

#include <charconv>

namespace yfb {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<std::uint32_t> Number(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be digits that fit 32 bits, so "12a" and an overflowing number are no
  // numbers.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// nullopt for an item that is neither a number nor a range.
std::optional<bool> ItemMatches(std::string_view item, std::uint32_t client) {
  const std::size_t tilde = item.find('~');
  if (tilde == std::string_view::npos) {
    const auto n = Number(item);
    if (!n) return std::nullopt;
    return client == *n;
  }
  const auto low = Number(Trim(item.substr(0, tilde)));
  const auto high = Number(Trim(item.substr(tilde + 1)));
  if (!low || !high) return std::nullopt;
  // Both ends are included; a reversed range such as 9~3 matches nobody.
  return *low <= client && client <= *high;
}

}  // namespace

bool ClientMatches(std::string_view filter, std::optional<std::uint32_t> clientId) {
  if (!clientId || *clientId == 0 || filter.empty()) return true;
  bool admitted = filter.front() == '-';
  bool excluding = false;
  while (true) {
    const std::size_t end = filter.find(';');
    const std::string_view item = Trim(filter.substr(0, end));
    if (item == "-") {
      excluding = true;
      // Later items can only exclude, so the answer is already final.
      if (!admitted) return false;
    } else if (const auto match = ItemMatches(item, *clientId); match && *match) {
      if (excluding) return false;
      admitted = true;
    }
    if (end == std::string_view::npos) break;
    filter.remove_prefix(end + 1);
  }
  return admitted;
}

}  // namespace yfb
