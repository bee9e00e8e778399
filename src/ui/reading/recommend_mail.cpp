/*
 * Builds mailto: addresses from code-page texts by converting them to UTF-8 and percent-encoding
 * them. RecommendMailto keeps title, link and closing line whole and shortens only the
 * description, while ShortRecommendMailto has no description and cuts the finished address. Room
 * is counted in encoded bytes: a Chinese character of three UTF-8 bytes takes nine.
 */
#include "ui/reading/recommend_mail.h"

#include "platform/codepage.h"

namespace lanternix::ui {
namespace {

constexpr char kClosingLine[] = "敞一扇看世界的窗，触摸时代脉向。—— 拓鲁羽帆宝阅读器";

bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// A title keeps to one line: control characters become spaces.
std::string OneLine(std::string utf8) {
  for (char& c : utf8) {
    // The cast keeps bytes from 0x80 up from counting as negative, so the parts of UTF-8
    // characters are not replaced.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  }
  return utf8;
}

std::string Encoded(std::string_view codePage) { return PercentEncode(platform::CodePageToUtf8(codePage)); }

std::string EncodedTitle(std::string_view codePage) {
  return PercentEncode(OneLine(platform::CodePageToUtf8(codePage)));
}

// The encoded text cut to at most `room` bytes, at a character boundary.
std::string EncodedPrefix(std::string_view utf8, std::size_t room) {
  std::string out;
  std::size_t at = 0;
  while (at < utf8.size()) {
    // Continuation bytes go with their lead byte, so a character is kept or dropped whole: with
    // room for 10, two characters of nine encoded bytes each give just the first.
    std::size_t end = at + 1;
    while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) ++end;
    const std::string piece = PercentEncode(utf8.substr(at, end - at));
    if (out.size() + piece.size() > room) break;
    out += piece;
    at = end;
  }
  return out;
}

// Cuts an address to `length` bytes without splitting a %XX triple.
std::string CutAddress(std::string address, std::size_t length) {
  if (address.size() <= length) return address;
  std::size_t cut = length;
  // A % in the last two places begins a triple that the cut has broken: ab%E4 cut to 3 or 4 bytes
  // becomes ab.
  for (std::size_t back = 1; back <= 2 && back <= cut; ++back) {
    if (address[cut - back] == '%') cut -= back;
  }
  address.resize(cut);
  return address;
}

}  // namespace

std::string PercentEncode(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(utf8.size() * 3);
  for (const char c : utf8) {
    // A negative char would index outside kHex. 0xE4 gives the digits E and 4.
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte)) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
  return out;
}

std::string RecommendMailto(std::string_view title, std::string_view link, std::string_view description,
                            std::string_view portal, std::size_t limit) {
  const std::string encodedTitle = EncodedTitle(title);
  // The line breaks are added already encoded; passed through PercentEncode, %0a would become
  // %250a.
  const std::string head = "mailto:?subject=" + PercentEncode("您的好友推荐文章给您：") + encodedTitle +
                           "&body=" + PercentEncode("标题：") + encodedTitle + "%0a";
  const std::string tail = "%0a" + PercentEncode("地址：") + Encoded(link) + "%0a%0a%0a%0a" +
                           PercentEncode(kClosingLine) + "%20" + Encoded(portal);
  const std::string descriptionUtf8 = platform::CodePageToUtf8(description);
  std::string body = PercentEncode(descriptionUtf8);
  // Signed, because the room can be negative. With limit 2084, body 2000, tail 400 and head 300 it
  // is -626, so 1374 bytes of the body are kept. The 10 leaves space for the dots.
  const long room = static_cast<long>(limit) - static_cast<long>(body.size()) - static_cast<long>(tail.size()) -
                    static_cast<long>(head.size()) - 10;
  if (room <= 0 && !body.empty()) {
    const long keep = static_cast<long>(body.size()) + room;
    body = keep > 0 ? EncodedPrefix(descriptionUtf8, static_cast<std::size_t>(keep)) : std::string();
    body += "...";
  }
  return head + body + tail;
}

std::string ShortRecommendMailto(std::string_view title, std::string_view link, std::size_t limit) {
  // The title comes last, so a cut takes from it before it reaches the link.
  std::string address = "mailto:?subject=" + PercentEncode("您的好友推荐文章给您") +
                        "&body=" + PercentEncode("地址：") + Encoded(link) + "%0a" + PercentEncode("标题：") +
                        EncodedTitle(title);
  // At 2084 the cut falls at 2080 and the dots make at most 2083. The limit must be at least 4,
  // since the subtraction is unsigned.
  if (address.size() > limit) address = CutAddress(std::move(address), limit - 4) + "...";
  return address;
}

}  // namespace lanternix::ui
