/*
 * Packs a text behind its encoding time and a checksum, writes the bytes six bits at a time, and
 * reverses this. The time selects the alphabet, and its remainder by the text's byte sum is the
 * checksum, so the decoder can recompute it from the payload alone. Both directions build the
 * result in storage of their own and copy it out last, which lets input and output share a buffer
 * and leaves the output untouched on failure.
 */
#include "updater/lib/codec/text_codec.h"

#include <cstring>
#include <ctime>
#include <vector>

#include "updater/lib/codec/codec_alphabets.h"

namespace yfb {
namespace {

// One above the highest value, with its low six bits zero: in a group, such a character reads as 0
// and sets the lowest bit of the value before it.
constexpr int kInvalidCharacter = 64;

std::uint32_t ByteSum(const unsigned char* bytes, std::size_t length) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += bytes[i];
  return sum;
}

std::string EncodeSixBits(const std::vector<unsigned char>& payload, const char* alphabet) {
  std::string out;
  out.reserve(payload.size() * 4 / 3 + 4);
  std::size_t i = 0;
  for (; i + 3 <= payload.size(); i += 3) {
    // Three bytes become four values, highest bits first: 0x4D 0x61 0x6E gives 19, 22, 5, 46.
    const std::uint32_t group = (payload[i] << 16) | (payload[i + 1] << 8) | payload[i + 2];
    for (int shift = 18; shift >= 0; shift -= 6) out += alphabet[(group >> shift) & 0x3F];
  }
  const std::size_t rest = payload.size() - i;
  // A remainder is filled up with zero bits and gets no padding characters: 0x4D alone gives 19,
  // 16, and 0x4D 0x61 gives 19, 22, 4.
  if (rest == 1) {
    out += alphabet[payload[i] >> 2];
    out += alphabet[(payload[i] & 0x03) << 4];
  } else if (rest == 2) {
    const std::uint32_t group = (payload[i] << 8) | payload[i + 1];
    out += alphabet[(group >> 10) & 0x3F];
    out += alphabet[(group >> 4) & 0x3F];
    out += alphabet[(group << 2) & 0x3F];
  }
  return out;
}

int CharacterValue(const char* alphabet, char c) {
  const char* found = c == '\0' ? nullptr : std::strchr(alphabet, c);
  return found ? static_cast<int>(found - alphabet) : kInvalidCharacter;
}

std::vector<unsigned char> DecodeSixBits(const char* text, std::size_t length, const char* alphabet) {
  std::vector<unsigned char> bytes;
  bytes.reserve(length * 3 / 4 + 1);
  for (std::size_t i = 0; i < length; i += 4) {
    const std::size_t count = std::min<std::size_t>(4, length - i);
    std::uint32_t group = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      const std::uint32_t value = j < count ? CharacterValue(alphabet, text[i + j]) : 0;
      group = (group << 6) | value;
    }
    // A lone last character holds too few bits for a byte, and the encoder never writes one; it
    // still yields a byte, so that DecodeText can reject a stray character.
    if (count == 1) {
      bytes.push_back(static_cast<unsigned char>(CharacterValue(alphabet, text[i]) << 2));
      continue;
    }
    // Two characters give one byte, three give two and four give three; the zero bits added by the
    // encoder are dropped.
    const std::size_t produced = count == 4 ? 3 : count - 1;
    for (std::size_t b = 0; b < produced; ++b) bytes.push_back(static_cast<unsigned char>(group >> (16 - 8 * b)));
  }
  return bytes;
}

std::uint32_t ReadLittleEndian(const std::vector<unsigned char>& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= std::uint32_t{bytes[at + i]} << (8 * i);
  return value;
}

}  // namespace

const char* EncodeTextAt(const char* text, char* output, int capacity, std::int32_t now) {
  if (!output || capacity <= 0) return kNoDest;
  if (!text || !*text) {
    output[0] = '\0';
    return nullptr;
  }
  const std::size_t length = std::strlen(text);
  if (length > kMaxPlainLength) return kSourceTooLong;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text);
  const std::uint32_t sum = ByteSum(bytes, length);
  const auto time = static_cast<std::uint32_t>(now);
  const int key = static_cast<int>(time % kAlphabetCount);
  // The sum cannot be zero here, as the text is not empty and holds no zero byte. For "AB" the sum
  // is 131, so time 1000 gives 83.
  const std::uint32_t checksum = time % sum;

  std::vector<unsigned char> payload;
  payload.reserve(length + 6);
  for (int i = 0; i < 4; ++i) payload.push_back(static_cast<unsigned char>(time >> (8 * i)));
  // Only the low 16 bits are stored, although a long text can give a larger remainder; the decoder
  // masks its own value to match.
  payload.push_back(static_cast<unsigned char>(checksum));
  payload.push_back(static_cast<unsigned char>(checksum >> 8));
  payload.insert(payload.end(), bytes, bytes + length);

  // Covers "C", the key digit and the terminator. One byte of text makes a payload of 7, so the
  // bound is 12 and the 13 bytes written need a capacity of at least 13.
  if (static_cast<std::size_t>(capacity) <= (4 * payload.size()) / 3 + 3) return kDestTooSmall;
  const std::string encoded =
      std::string("C") + static_cast<char>('0' + key) + EncodeSixBits(payload, kCodecAlphabets[key]);
  std::memcpy(output, encoded.c_str(), encoded.size() + 1);
  return nullptr;
}

const char* EncodeText(const char* text, char* output, int capacity) {
  return EncodeTextAt(text, output, capacity, static_cast<std::int32_t>(std::time(nullptr)));
}

const char* DecodeText(const char* encoded, char* output, int capacity, bool checkFreshness) {
  if (!output || capacity <= 0) return kNoDest;
  if (!encoded || !*encoded) {
    output[0] = '\0';
    return nullptr;
  }
  // The text "C" alone passes this test but fails at the key digit, so length - 2 below cannot
  // wrap around.
  if (encoded[0] != 'C') return kBadFormat;
  const std::size_t length = std::strlen(encoded);
  if (length > kMaxEncodedLength) return kSourceTooLong;
  const char keyCharacter = encoded[1];
  if ((keyCharacter >= 'A' && keyCharacter <= 'Z') || (keyCharacter >= 'a' && keyCharacter <= 'z')) return kUnknownKey;
  if (keyCharacter < '0' || keyCharacter > '9') return kBadFormat;

  const std::vector<unsigned char> payload =
      DecodeSixBits(encoded + 2, length - 2, kCodecAlphabets[keyCharacter - '0']);
  if (payload.size() < 4) return kBadChecksum;
  const std::uint32_t time = ReadLittleEndian(payload, 0, 4);
  // Needs only the four time bytes and runs before the checksum test, so an old text reports
  // kExpired even if it is also damaged.
  if (checkFreshness) {
    const auto now = static_cast<std::int64_t>(std::time(nullptr));
    if (now - static_cast<std::int32_t>(time) > kFreshnessSeconds) return kExpired;
  }
  if (payload.size() <= 6) return kBadChecksum;
  const std::uint32_t sum = ByteSum(payload.data() + 6, payload.size() - 6);
  // Testing the sum for zero first keeps the remainder from dividing by zero.
  if (sum == 0 || ReadLittleEndian(payload, 4, 2) != ((time % sum) & 0xFFFF)) return kBadChecksum;
  // A zero byte cannot come from an encoded text: a stray character (such as a
  // line end after the last group) decoded to it without changing the sum.
  if (std::memchr(payload.data() + 6, 0, payload.size() - 6)) return kBadChecksum;
  const std::size_t textLength = payload.size() - 6;
  if (textLength >= static_cast<std::size_t>(capacity)) return kDestTooSmall;
  std::memcpy(output, payload.data() + 6, textLength);
  output[textLength] = '\0';
  return nullptr;
}

std::string EncodeToString(const std::string& text, const char** error) {
  // Five bytes above the bound that EncodeTextAt tests, so the buffer is not what limits the text.
  std::vector<char> buffer((4 * (text.size() + 6)) / 3 + 8);
  *error = EncodeText(text.c_str(), buffer.data(), static_cast<int>(buffer.size()));
  return *error ? std::string() : std::string(buffer.data());
}

std::string DecodeToString(const std::string& encoded, const char** error) {
  std::vector<char> buffer(encoded.size() + 1);
  *error = DecodeText(encoded.c_str(), buffer.data(), static_cast<int>(buffer.size()), false);
  return *error ? std::string() : std::string(buffer.data());
}

}  // namespace yfb
