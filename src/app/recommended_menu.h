// The maker's menu of recommended channels and pages, menu.xml: its entries as
// a tree, the command numbers given to entries with an address, and the table
// that maps a chosen command back to its address.
//
// Values are code-page bytes. A file in the code page (declared GB2312, GBK or
// GB18030, or declaring nothing) is taken as it stands; one that declares
// another encoding (utf-8 above all, or a UTF-8 byte-order mark) is converted
// from it. Until a server's menu has been downloaded, the reader shows a
// built-in default menu of public Chinese channels. Pure data; any thread may
// parse, the GUI thread shows it.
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
// The menu of the file, or the built-in default menu when the file is
// missing or unusable.
RecommendedMenu LoadRecommendedMenuOrDefault(const std::filesystem::path& file);
// The built-in default menu and its text (a menu.xml of its own, in UTF-8).
RecommendedMenu DefaultRecommendedMenu();
std::string_view DefaultRecommendedMenuText();
// ReaderDataFolder()/menu.xml.
std::filesystem::path RecommendedMenuFile();

}  // namespace lanternix::app
