// The version of a program or library file.
#pragma once

#include <filesystem>
#include <string>

namespace yfb {

// The fixed file-version block found in the file (signature 0xFEEF04BD, little
// endian, followed by the structure version and the two 32-bit halves of the
// file version), as "%u.%u.%u.%u" of the high and low 16 bits of the most and
// then the least significant half. "0.0.0.0" when the file is missing, cannot be
// read or holds no such block. Any thread.
std::string FileVersionText(const std::filesystem::path& file);

}  // namespace yfb
