#include "updater/lib/install/file_version.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

namespace yfb {
namespace {

// The fixed block: signature, structure version, file version MS and LS, ...
// (13 little-endian 32-bit words in all).
constexpr std::size_t kFixedBlockSize = 13 * 4;
constexpr unsigned char kSignature[4] = {0xBD, 0x04, 0xEF, 0xFE};

std::uint32_t ReadLittleEndian(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string FormatVersion(const unsigned char* block) {
  const std::uint32_t most = ReadLittleEndian(block + 8);
  const std::uint32_t least = ReadLittleEndian(block + 12);
  return std::to_string(most >> 16) + "." + std::to_string(most & 0xFFFF) + "." + std::to_string(least >> 16) + "." +
         std::to_string(least & 0xFFFF);
}

}  // namespace

std::string FileVersionText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return "0.0.0.0";
  // Scanned in chunks; the tail of each chunk is kept so that a block that
  // straddles two chunks is still found.
  constexpr std::size_t kChunk = 1 << 16;
  std::vector<unsigned char> buffer;
  std::vector<unsigned char> chunk(kChunk);
  while (in) {
    in.read(reinterpret_cast<char*>(chunk.data()), kChunk);
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    buffer.insert(buffer.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(got));
    for (std::size_t at = 0; at + kFixedBlockSize <= buffer.size(); ++at) {
      if (std::memcmp(buffer.data() + at, kSignature, 4) == 0) return FormatVersion(buffer.data() + at);
    }
    if (buffer.size() >= kFixedBlockSize) {
      buffer.erase(buffer.begin(), buffer.end() - static_cast<std::ptrdiff_t>(kFixedBlockSize - 1));
    }
  }
  return "0.0.0.0";
}

}  // namespace yfb
