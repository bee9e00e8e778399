/*
 * Splits numbers and texts into bytes and joins them again by shifts, so the layout is the same
 * whatever the machine's own byte order. The writers append to one string, while the readers share
 * one position that moves on only past bytes known to be there. No value carries a type or tag, so
 * reads must follow the order of the writes.
 */
#include "model/archive_stream.h"

#include <bit>

namespace lanternix::model {

void ArchiveWriter::WriteUInt16(std::uint16_t value) {
  WriteByte(static_cast<std::uint8_t>(value));
  WriteByte(static_cast<std::uint8_t>(value >> 8));
}

void ArchiveWriter::WriteUInt32(std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) WriteByte(static_cast<std::uint8_t>(value >> shift));
}

void ArchiveWriter::WriteDouble(double value) {
  const auto raw = std::bit_cast<std::uint64_t>(value);
  for (int shift = 0; shift < 64; shift += 8) WriteByte(static_cast<std::uint8_t>(raw >> shift));
}

void ArchiveWriter::WriteText(std::string_view text) {
  const std::size_t length = text.size();
  // 0xFF cannot be a short length because it announces a longer prefix: 254 is written as FE, 255
  // as FF FF 00. From 0xFFFE on the wide form is needed, since ReadText takes those two 16-bit
  // values for markers.
  if (length < 0xFF) {
    WriteByte(static_cast<std::uint8_t>(length));
  } else if (length < 0xFFFE) {
    WriteByte(0xFF);
    WriteUInt16(static_cast<std::uint16_t>(length));
  } else {
    WriteByte(0xFF);
    WriteUInt16(0xFFFF);
    WriteUInt32(static_cast<std::uint32_t>(length));
  }
  bytes_.append(text);
}

bool ArchiveReader::ReadByte(std::uint8_t& value) {
  if (remaining() < 1) return false;
  value = static_cast<std::uint8_t>(bytes_[pos_++]);
  return true;
}

bool ArchiveReader::ReadUInt16(std::uint16_t& value) {
  if (remaining() < 2) return false;
  value = static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes_[pos_]) |
                                     static_cast<std::uint8_t>(bytes_[pos_ + 1]) << 8);
  pos_ += 2;
  return true;
}

bool ArchiveReader::ReadUInt32(std::uint32_t& value) {
  if (remaining() < 4) return false;
  value = 0;
  // Starts at the highest byte: 2C 01 00 00 builds up as 0, 0, 1 and 0x12C, which is 300.
  for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]);
  pos_ += 4;
  return true;
}

bool ArchiveReader::ReadInt32(std::int32_t& value) {
  std::uint32_t raw = 0;
  if (!ReadUInt32(raw)) return false;
  value = static_cast<std::int32_t>(raw);
  return true;
}

bool ArchiveReader::ReadDouble(double& value) {
  if (remaining() < 8) return false;
  std::uint64_t raw = 0;
  for (int i = 7; i >= 0; --i) raw = raw << 8 | static_cast<std::uint8_t>(bytes_[pos_ + i]);
  pos_ += 8;
  value = std::bit_cast<double>(raw);
  return true;
}

bool ArchiveReader::ReadText(std::string& text) {
  std::uint8_t shortLength = 0;
  if (!ReadByte(shortLength)) return false;
  std::size_t length = shortLength;
  if (shortLength == 0xFF) {
    std::uint16_t middle = 0;
    if (!ReadUInt16(middle)) return false;
    length = middle;
    if (middle == 0xFFFE) return false;  // never written: a wide-text marker
    if (middle == 0xFFFF) {
      std::uint32_t wide = 0;
      if (!ReadUInt32(wide)) return false;
      length = wide;
    }
  }
  // Compared with what is left, not added to pos_, so a huge length cannot wrap. On false the
  // prefix is already consumed.
  if (length > remaining()) return false;
  text.assign(bytes_.substr(pos_, length));
  pos_ += length;
  return true;
}

}  // namespace lanternix::model
