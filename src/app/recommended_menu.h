// The maker's menu of recommended channels and pages, menu.xml: its entries as
// a tree, the command numbers given to entries with an address, and the table
// that maps a chosen command back to its address.
//
// Values are code-page bytes, taken from the file as they stand. Pure data;
// any thread may parse, the GUI thread shows it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanternix::app {

inline constexpr int kFirstRecommendedCommand = 32800;
inline constexpr int kLastRecommendedCommand = 33000;

struct RecommendedEntry {
  enum class Kind { Item, Submenu, Separator };
  Kind kind = Kind::Item;
  std::string name;
  std::string url;
  // 0x00BBGGRR, as the file's hexadecimal "color" gives it.
  std::optional<std::uint32_t> color;
  int command = 0;  // 0: no address, nothing happens when it is chosen
  std::vector<RecommendedEntry> children;
};

struct RecommendedMenu {
  std::vector<RecommendedEntry> entries;
  // Address of command kFirstRecommendedCommand + i at position i.
  std::vector<std::string> addresses;

  // The address a command opens; nullopt outside the handled range or the table.
  std::optional<std::string> AddressOf(int command) const;
};

// The menu of the text; nullopt when it is not well-formed or has no "menu".
std::optional<RecommendedMenu> ParseRecommendedMenu(std::string_view xmlBytes);
std::optional<RecommendedMenu> LoadRecommendedMenu(const std::filesystem::path& file);
// ReaderDataFolder()/menu.xml.
std::filesystem::path RecommendedMenuFile();

}  // namespace lanternix::app
