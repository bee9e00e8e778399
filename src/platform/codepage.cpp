#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace lanternix::platform {
namespace {

constexpr const char* kCodePage = "GB18030";
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

// iconv descriptors are not thread-safe, and opening one costs more than most
// conversions: each thread keeps the few it has used.
class ConverterCache {
 public:
  ~ConverterCache() {
    for (const Entry& entry : entries_)
      if (entry.converter != kNoConverter) iconv_close(entry.converter);
  }

  iconv_t Get(const char* from, const char* to) {
    for (const Entry& entry : entries_) {
      if (entry.from == from && entry.to == to) {
        if (entry.converter != kNoConverter) iconv(entry.converter, nullptr, nullptr, nullptr, nullptr);
        return entry.converter;
      }
    }
    if (entries_.size() >= kMaxEntries) {
      if (entries_.front().converter != kNoConverter) iconv_close(entries_.front().converter);
      entries_.erase(entries_.begin());
    }
    entries_.push_back({from, to, iconv_open(to, from)});
    return entries_.back().converter;
  }

 private:
  static constexpr std::size_t kMaxEntries = 8;
  struct Entry {
    std::string from;
    std::string to;
    iconv_t converter;
  };
  std::vector<Entry> entries_;
};

ConverterCache& Converters() {
  thread_local ConverterCache cache;
  return cache;
}

// Bytes of the bad UTF-8 character at text: its lead byte with the
// continuation bytes that follow it (so a cut or unrepresentable character
// gives one "?"), or the single stray byte.
std::size_t BadUtf8Length(const unsigned char* text, std::size_t left) {
  const unsigned char lead = text[0];
  const std::size_t expected = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
  std::size_t length = 1;
  while (length < expected && length < left && (text[length] & 0xC0) == 0x80) ++length;
  return length;
}

// Length of the well-formed GB18030 character at text (two bytes: lead and
// 0x40..0xFE without 0x7F; four bytes: lead, digit, lead, digit), else 1.
std::size_t ValidGbLength(const unsigned char* text, std::size_t left) {
  const std::size_t length = CharacterLength(std::string_view(reinterpret_cast<const char*>(text), left), 0);
  if (length == 2 && (text[1] < 0x40 || text[1] == 0x7F || text[1] == 0xFF)) return 1;
  return length;
}

// How much input to drop at a byte iconv refuses: a whole character when the
// bytes form one that the target cannot hold, otherwise the one bad byte.
std::size_t BytesToSkip(const char* from, const char* in, std::size_t left) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  std::string source(from);
  for (char& c : source)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (source == "UTF-8" || source == "UTF8") return BadUtf8Length(bytes, left);
  if (source == "GB18030" || source == "GBK" || source == "CP936") return ValidGbLength(bytes, left);
  return 1;
}

void Grow(std::string& out) { out.resize(out.size() * 2); }

std::string Convert(iconv_t converter, std::string_view text, const char* from) {
  std::string out(text.size() * 2 + 16, '\0');
  std::size_t used = 0;
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    const int code = errno;
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1)) continue;
    if (code == E2BIG) {
      Grow(out);
      continue;
    }
    // EILSEQ (a bad byte, or a character the target cannot hold) or EINVAL (a
    // character cut off at the end): write "?" and go on after it.
    const std::size_t skip = BytesToSkip(from, in, inLeft);
    in += skip;
    inLeft -= skip;
    if (used == out.size()) Grow(out);
    out[used++] = '?';
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
  }
  for (;;) {
    char* outPtr = out.data() + used;
    std::size_t outLeft = out.size() - used;
    const std::size_t result = iconv(converter, nullptr, nullptr, &outPtr, &outLeft);
    used = out.size() - outLeft;
    if (result != static_cast<std::size_t>(-1) || errno != E2BIG) break;
    Grow(out);
  }
  out.resize(used);
  return out;
}

}  // namespace

std::optional<std::string> ConvertEncoding(std::string_view text, const char* fromEncoding, const char* toEncoding) {
  const iconv_t converter = Converters().Get(fromEncoding, toEncoding);
  if (converter == kNoConverter) return std::nullopt;
  return Convert(converter, text, fromEncoding);
}

std::string Utf8ToCodePage(std::string_view utf8) {
  return ConvertEncoding(utf8, "UTF-8", kCodePage).value_or(std::string());
}

std::string CodePageToUtf8(std::string_view codePage) {
  return ConvertEncoding(codePage, kCodePage, "UTF-8").value_or(std::string());
}

bool IsLeadByte(unsigned char byte) { return byte >= 0x81 && byte <= 0xFE; }

std::size_t CharacterLength(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto isDigit = [](unsigned char byte) { return byte >= 0x30 && byte <= 0x39; };
  if (!IsLeadByte(at(pos)) || pos + 1 >= text.size()) return 1;
  if (isDigit(at(pos + 1)) && pos + 3 < text.size() && IsLeadByte(at(pos + 2)) && isDigit(at(pos + 3))) return 4;
  return 2;
}

std::string_view CutWithoutSplitting(std::string_view text, std::size_t maxBytes) {
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t length = CharacterLength(text, pos);
    if (pos + length > maxBytes) break;
    pos += length;
  }
  return text.substr(0, pos);
}

}  // namespace lanternix::platform
