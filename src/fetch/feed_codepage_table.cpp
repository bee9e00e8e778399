#include "fetch/feed_codepage_table.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "fetch/feed_markup_scan.h"
#include "platform/codepage.h"

namespace lanternix::fetch {
namespace {

constexpr char32_t kTableSize = 0x10000;
constexpr char32_t kBlockSize = 0x100;
constexpr std::size_t kBlockCount = kTableSize / kBlockSize;

struct CodePageChar {
  std::array<char, 4> bytes{};
  std::uint8_t length = 0;  // 0: not in the table
};

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The table is filled a block of 256 characters at a time, when a text first
// needs one: a feed uses a few dozen blocks, and the workers do not wait for
// the whole plane to go through iconv before their first feed.
class CodePageTable {
 public:
  const CodePageChar& At(char32_t c) {
    const std::size_t block = c / kBlockSize;
    if (!filled_[block].load(std::memory_order_acquire)) Fill(block);
    return chars_[c];
  }

 private:
  // Converts the block's characters (from U+0080 up) in one iconv call and
  // cuts the result into characters; should iconv not give exactly one
  // character for each, the block stays empty and its texts go to iconv.
  void Fill(std::size_t block) {
    std::lock_guard<std::mutex> hold(lock_);
    if (filled_[block].load(std::memory_order_relaxed)) return;
    const char32_t first = std::max<char32_t>(static_cast<char32_t>(block) * kBlockSize, 0x80);
    const char32_t end = static_cast<char32_t>(block + 1) * kBlockSize;
    std::string utf8;
    for (char32_t c = first; c < end; ++c)
      if (!IsSurrogate(c)) AppendUtf8(c, utf8);
    const std::string codePage = utf8.empty() ? std::string() : platform::Utf8ToCodePage(utf8);
    std::array<CodePageChar, kBlockSize> chars{};
    std::size_t pos = 0;
    bool whole = true;
    for (char32_t c = first; c < end && whole; ++c) {
      if (IsSurrogate(c)) continue;
      const std::size_t length = platform::CharacterLength(codePage, pos);
      if (length == 0) {
        whole = false;
        break;
      }
      CodePageChar& entry = chars[c - static_cast<char32_t>(block) * kBlockSize];
      for (std::size_t i = 0; i < length; ++i) entry.bytes[i] = codePage[pos + i];
      entry.length = static_cast<std::uint8_t>(length);
      pos += length;
    }
    if (whole && pos == codePage.size())
      std::copy(chars.begin(), chars.end(), chars_.begin() + static_cast<std::ptrdiff_t>(block * kBlockSize));
    filled_[block].store(true, std::memory_order_release);
  }

  std::mutex lock_;
  std::array<std::atomic<bool>, kBlockCount> filled_{};
  std::array<CodePageChar, kTableSize> chars_{};
};

CodePageTable& Table() {
  static CodePageTable* const table = new CodePageTable;  // lives as long as the process
  return *table;
}

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Converts one stretch of at most kConversionStretch bytes at pos, writing
// at write; returns where the writing ended, or nullptr at a character the
// table lacks. A character begun in the stretch is read whole.
char* ConvertStretch(const unsigned char* bytes, std::size_t size, std::size_t& pos, std::size_t stop, char* write,
                     CodePageTable& table) {
  while (pos < stop) {
    const unsigned char lead = bytes[pos];
    if (lead < 0x80) {
      // ASCII (the markup, mostly) is copied eight bytes at a time.
      std::uint64_t word = 0;
      while (pos + sizeof word <= stop) {
        std::memcpy(&word, bytes + pos, sizeof word);
        if (word & kHighBits) break;
        std::memcpy(write, &word, sizeof word);
        write += sizeof word;
        pos += sizeof word;
      }
      while (pos < stop && bytes[pos] < 0x80) *write++ = static_cast<char>(bytes[pos++]);
      continue;
    }
    char32_t c = 0;
    if ((lead & 0xF0) == 0xE0 && pos + 2 < size && IsContinuation(bytes[pos + 1]) && IsContinuation(bytes[pos + 2])) {
      c = (char32_t(lead & 0x0F) << 12) | (char32_t(bytes[pos + 1] & 0x3F) << 6) | (bytes[pos + 2] & 0x3F);
      pos += 3;
      if (c < 0x800 || IsSurrogate(c)) c = 0;
    } else if (lead >= 0xC2 && lead <= 0xDF && pos + 1 < size && IsContinuation(bytes[pos + 1])) {
      c = (char32_t(lead & 0x1F) << 6) | (bytes[pos + 1] & 0x3F);
      pos += 2;
    }
    const CodePageChar* entry = c == 0 ? nullptr : &table.At(c);
    if (entry == nullptr || entry->length == 0) return nullptr;
    std::memcpy(write, entry->bytes.data(), 4);
    write += entry->length;
  }
  return write;
}

// The text is converted stretch by stretch, so that the output needs room
// for the worst case of one stretch only, not of the whole text.
constexpr std::size_t kConversionStretch = 64 * 1024;

}  // namespace

bool AppendCodePageFromTable(std::string_view utf8, std::string& out) {
  CodePageTable& table = Table();
  const std::size_t start = out.size();
  const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t size = utf8.size();
  std::size_t written = start;
  std::size_t pos = 0;
  while (pos < size) {
    const std::size_t stop = std::min(size, pos + kConversionStretch);
    // A two-byte UTF-8 character may take four code-page bytes; none takes
    // more than twice its UTF-8 length. A character that runs past the stop
    // adds up to two bytes, and each write may store four.
    out.resize(written + 2 * (stop - pos) + 8);
    char* const end = ConvertStretch(bytes, size, pos, stop, out.data() + written, table);
    if (end == nullptr) {
      out.resize(start);
      return false;
    }
    written = static_cast<std::size_t>(end - out.data());
  }
  out.resize(written);
  return true;
}

}  // namespace lanternix::fetch
