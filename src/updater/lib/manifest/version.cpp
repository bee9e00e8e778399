/*
 * Compares two dotted versions from left to right, where the first differing component decides.
 * NextComponent advances the caller's pointer, so both texts move along in step.
 */
#include "updater/lib/manifest/version.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace yfb {
namespace {

constexpr std::size_t kMaxComponentLength = 7;

// Reads the component at *text and moves past it and its "."; false at the end.
std::uint16_t NextComponent(const char*& text, bool& more) {
  const char* dot = std::strchr(text, '.');
  const std::size_t length = dot ? static_cast<std::size_t>(dot - text) : std::strlen(text);
  // Seven digits are at most 9999999, which fits 32 bits; the cast below then wraps, so 65537
  // counts as 1.
  const std::string component(text, std::min(length, kMaxComponentLength));
  std::uint32_t value = 0;
  for (char c : component) {
    // Reading stops at the first non-digit: "12b" gives 12 and "b" gives 0.
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  more = dot != nullptr;
  text = dot ? dot + 1 : text + length;
  return static_cast<std::uint16_t>(value);
}

}  // namespace

bool IsNewVersionText(const char* a, const char* b) {
  if (!b || !*b) return true;
  if (!a) return false;
  for (;;) {
    bool moreA = false, moreB = false;
    const std::uint16_t componentA = NextComponent(a, moreA);
    const std::uint16_t componentB = NextComponent(b, moreB);
    if (componentB > componentA) return false;
    if (componentA > componentB) return true;
    if (!moreA || !moreB) return false;
  }
}

}  // namespace yfb
