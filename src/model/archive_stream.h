// The byte layout of the channel data file's values: little-endian numbers and
// length-prefixed texts (prefix of 1 byte below 255; 0xFF and a 16-bit length
// below 0xFFFE; otherwise 0xFF, 0xFFFF and a 32-bit length).
//
// ArchiveWriter appends to a byte string it owns. ArchiveReader reads from a
// view of bytes the caller keeps alive; every read checks the remaining length
// first and returns false on a short or damaged input without reading further,
// so no length prefix can make it allocate more than the input holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace lanternix::model {

class ArchiveWriter {
 public:
  void WriteText(std::string_view text);
  void WriteInt32(std::int32_t value) { WriteUInt32(static_cast<std::uint32_t>(value)); }
  void WriteUInt32(std::uint32_t value);
  void WriteUInt16(std::uint16_t value);
  void WriteDouble(double value);
  void WriteByte(std::uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
  void Reserve(std::size_t size) { bytes_.reserve(size); }

  const std::string& bytes() const { return bytes_; }
  std::string Take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

class ArchiveReader {
 public:
  explicit ArchiveReader(std::string_view bytes) : bytes_(bytes) {}

  bool ReadText(std::string& text);
  bool ReadInt32(std::int32_t& value);
  bool ReadUInt32(std::uint32_t& value);
  bool ReadUInt16(std::uint16_t& value);
  bool ReadDouble(double& value);
  bool ReadByte(std::uint8_t& value);

  std::size_t remaining() const { return bytes_.size() - pos_; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace lanternix::model
