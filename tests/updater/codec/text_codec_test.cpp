/*
 * Pins down the text codec: its alphabets, the layout of an encoded text, round trips, and the
 * error each kind of bad input gives. An encoded text is a C, a key digit that is the last digit
 * of the encoding time, and the payload written in the alphabet of that digit. Encode and Decode
 * wrap the buffer calls for the tests, and EncodeTextAt takes the time as an argument, so most
 * results do not depend on the clock.
 */
#include "updater/lib/codec/text_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "updater/lib/codec/codec_alphabets.h"

namespace yfb {
namespace {

constexpr std::int32_t kTime = 1700000003;  // key digit 3

std::string Encode(const std::string& text, std::int32_t at = kTime) {
  // Four characters for every three bytes plus a fixed overhead stay below twice the text plus 32,
  // even for an empty text.
  std::vector<char> out(text.size() * 2 + 32);
  EXPECT_EQ(EncodeTextAt(text.c_str(), out.data(), static_cast<int>(out.size()), at), nullptr);
  return out.data();
}

// nullptr result means success; the decoded text goes to *text.
const char* Decode(const std::string& encoded, std::string* text = nullptr, int capacity = 0, bool fresh = false) {
  // Without a given capacity the buffer is as long as the encoded text plus the NUL, which is
  // enough because decoding shortens a text.
  std::vector<char> out(capacity > 0 ? capacity : encoded.size() + 1);
  const char* error = DecodeText(encoded.c_str(), out.data(), static_cast<int>(out.size()), fresh);
  if (!error && text) *text = out.data();
  return error;
}

TEST(CodecAlphabets, HoldTenSetsOf64DistinctPrintableCharacters) {
  for (int k = 0; k < kAlphabetCount; ++k) {
    SCOPED_TRACE(k);
    const std::string alphabet = kCodecAlphabets[k];
    ASSERT_EQ(alphabet.size(), 64u);
    // A character stands for six bits, so a repeated one would make two values decode alike.
    EXPECT_EQ(std::set<char>(alphabet.begin(), alphabet.end()).size(), 64u);
    for (char c : alphabet) EXPECT_TRUE(c > ' ' && c < 127) << c;
  }
}

TEST(TextCodec, EncodedLengthAndKeyFollowTheLayout) {
  const std::string abc = Encode("abc");
  EXPECT_EQ(abc.size(), 14u);  // "C", key, 12 characters for 9 payload bytes
  EXPECT_EQ(abc.substr(0, 2), "C3");
  // Six bytes are added to the text: one letter makes 7 payload bytes, hence 10 characters without
  // padding, and C and the key make 12.
  EXPECT_EQ(Encode("a").size(), 12u);
  EXPECT_EQ(Encode("abc", kTime + 4).substr(0, 2), "C7");
}

TEST(TextCodec, RoundTripsTexts) {
  std::string high;
  for (int c = 128; c < 256; ++c) high += static_cast<char>(c);
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"one letter", "a"},
      {"xml", "<?xml version=\"1.0\"?><YFB version=\"1.2.0.1\"/>"},
      {"every byte above 127", high},
      {"longest accepted", std::string(kMaxPlainLength, 'x')},
      {"two-byte remainder", "ab"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The ten seconds end in 3 to 9 and then 0 to 2.
    for (std::int32_t at = kTime; at < kTime + 10; ++at) {  // every alphabet
      std::string decoded;
      ASSERT_EQ(Decode(Encode(c.text, at), &decoded), nullptr);
      EXPECT_EQ(decoded, c.text);
    }
  }
}

TEST(TextCodec, EncodeRefusals) {
  std::vector<char> out(64);
  EXPECT_STREQ(EncodeTextAt("abc", nullptr, 64, kTime), kNoDest);
  EXPECT_STREQ(EncodeTextAt("abc", out.data(), 0, kTime), kNoDest);
  EXPECT_STREQ(EncodeTextAt("abc", out.data(), -1, kTime), kNoDest);
  EXPECT_STREQ(EncodeTextAt("abc", out.data(), 15, kTime), kDestTooSmall);  // 14 + NUL would fit
  EXPECT_EQ(EncodeTextAt("abc", out.data(), 16, kTime), nullptr);
  const std::string tooLong(kMaxPlainLength + 1, 'x');
  // Large enough that only the length of the source can be the reason for the refusal.
  std::vector<char> big(32000);
  EXPECT_STREQ(EncodeTextAt(tooLong.c_str(), big.data(), 32000, kTime), kSourceTooLong);
  // The z shows that an empty text still writes its terminator.
  out[0] = 'z';
  EXPECT_EQ(EncodeTextAt("", out.data(), 64, kTime), nullptr);
  EXPECT_EQ(out[0], '\0');
}

TEST(TextCodec, EncodesAndDecodesInPlace) {
  char buffer[64] = "hello";
  ASSERT_EQ(EncodeTextAt(buffer, buffer, sizeof buffer, kTime), nullptr);
  EXPECT_EQ(buffer[0], 'C');
  ASSERT_EQ(DecodeText(buffer, buffer, sizeof buffer, false), nullptr);
  EXPECT_STREQ(buffer, "hello");
}

TEST(TextCodec, DecodeRefusals) {
  const std::string good = Encode("abc");
  std::string changedPayload = good;
  // The replacement comes from alphabet 3, the one kTime selects, so the character stays valid and
  // only the checksum can catch the change.
  changedPayload[5] = changedPayload[5] == kCodecAlphabets[3][0] ? kCodecAlphabets[3][1] : kCodecAlphabets[3][0];
  const struct {
    const char* name;
    // Cutting to 10 characters leaves 8 of payload, which is 6 bytes and no text. The last input
    // has C, 0 and the maximum less one, so it is one character too long.
    std::string input;
    const char* expected;
  } cases[] = {
      {"first character changed", "D" + good.substr(1), kBadFormat},
      {"upper-case key", "CK" + good.substr(2), kUnknownKey},
      {"lower-case key", "Cq" + good.substr(2), kUnknownKey},
      {"other key character", "C#" + good.substr(2), kBadFormat},
      {"only C", "C", kBadFormat},
      {"plain xml", "<?xml version=\"1.0\"?>", kBadFormat},
      {"payload character changed", changedPayload, kBadChecksum},
      {"line end appended", good + "\n", kBadChecksum},
      {"payload of six bytes", Encode("abc").substr(0, 10), kBadChecksum},
      {"too long", "C0" + std::string(kMaxEncodedLength - 1, 'A'), kSourceTooLong},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(Decode(c.input), c.expected);
  }
}

TEST(TextCodec, DecodeCapacityAndFreshness) {
  const std::string encoded = Encode("abc");
  // The terminator counts: abc needs 4 bytes, so 3 are refused.
  EXPECT_STREQ(Decode(encoded, nullptr, 3), kDestTooSmall);
  std::string text;
  EXPECT_EQ(Decode(encoded, &text, 4), nullptr);
  EXPECT_EQ(text, "abc");

  // Freshness is measured against the real clock, so these texts are dated back from now. An age
  // of 7300 seconds is too old and 60 is not, but only when freshness is asked for.
  const auto now = static_cast<std::int32_t>(std::time(nullptr));
  EXPECT_STREQ(Decode(Encode("abc", now - 7300), nullptr, 0, true), kExpired);
  EXPECT_EQ(Decode(Encode("abc", now - 7300), nullptr, 0, false), nullptr);
  EXPECT_EQ(Decode(Encode("abc", now - 60), nullptr, 0, true), nullptr);
}

}  // namespace
}  // namespace yfb
