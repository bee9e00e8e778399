// The manifest text codec: a text becomes one line of printable characters
// "C" + key digit + payload, where the payload (encoding time, 16-bit checksum,
// the text) is written 6 bits per character through one of the ten alphabets of
// codec_alphabets.h, grouped as in Base64 without padding.
//
// Both functions return nullptr on success, otherwise one of the result texts
// below (static strings). Output and input may be the same buffer. Thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace yfb {

inline constexpr const char* kNoDest = "No dest is given";
inline constexpr const char* kDestTooSmall = "dest size too small";
inline constexpr const char* kSourceTooLong = "src is too long";
inline constexpr const char* kBadFormat = "Bad format";
inline constexpr const char* kUnknownKey = "Unknown encrypt key";
inline constexpr const char* kExpired = "Beyond validity period";
inline constexpr const char* kBadChecksum = "Bad checksum";

inline constexpr std::size_t kMaxPlainLength = 16372;    // bytes the encoder accepts
inline constexpr std::size_t kMaxEncodedLength = 21856;  // characters the decoder accepts
inline constexpr int kFreshnessSeconds = 7200;

// Encodes text (zero-terminated) at the current time.
const char* EncodeText(const char* text, char* output, int capacity);
// Same with a given encoding time (seconds since 1970), for tools and tests.
const char* EncodeTextAt(const char* text, char* output, int capacity, std::int32_t now);

// Decodes; with checkFreshness a text encoded more than 7200 seconds ago fails.
const char* DecodeText(const char* encoded, char* output, int capacity, bool checkFreshness);

// Convenience forms over std::string; the error text on failure.
std::string EncodeToString(const std::string& text, const char** error);
std::string DecodeToString(const std::string& encoded, const char** error);

}  // namespace yfb
