/*
 * Turns the text of a menu file into a tree of entries and a flat table of addresses.
 * ParseRecommendedMenu parses the XML, finds out the encoding and lets ReadEntries walk the
 * elements, filling tree and table together so that each command number matches a table position.
 * AddressOf goes the other way, from a chosen command to its address. The built-in default text
 * passes through the same parser as a file.
 */
#include "app/recommended_menu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace lanternix::app {
namespace {

std::optional<std::uint32_t> ParseColour(const char* text) {
  // No colour is different from colour 0: a missing or empty attribute gives nullopt, while
  // "0000FF" gives 255, which is full red in this byte order.
  if (!text || !*text) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
}

// The encoding the file's text is in: nullopt for the code page itself.
std::optional<std::string> DeclaredEncoding(const TiXmlDocument& document, std::string_view bytes) {
  // A byte-order mark decides before the declaration is looked at, whatever that declares.
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return "UTF-8";
  const TiXmlNode* first = document.FirstChild();
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  std::string name = declaration && declaration->Encoding() ? declaration->Encoding() : "";
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  // The name was upper-cased above, so "gb2312" is recognised too. These encodings need no
  // conversion, and neither does a file that declares nothing.
  if (name.empty() || name == "GB2312" || name == "GBK" || name == "GB18030" || name == "CP936") return std::nullopt;
  return name;
}

// Values of the file in the code page; an encoding iconv does not know
// leaves the bytes as they are.
struct TextReader {
  std::optional<std::string> encoding;
  std::string operator()(const char* value) const {
    // A missing attribute reads as empty text, so an entry without "url" gets no command number.
    if (!value) return {};
    if (!encoding) return value;
    return platform::ConvertEncoding(value, encoding->c_str(), "GB18030").value_or(value);
  }
};

// Children in document order; an entry with an address takes the next number,
// a submenu after its own children.
void ReadEntries(const TiXmlElement& parent, const TextReader& text, std::vector<RecommendedEntry>& into,
                 std::vector<std::string>& addresses) {
  for (const TiXmlElement* element = parent.FirstChildElement(); element; element = element->NextSiblingElement()) {
    const std::string tag = element->Value();
    RecommendedEntry entry;
    if (tag == "block") {
      entry.kind = RecommendedEntry::Kind::Separator;
      into.push_back(std::move(entry));
      continue;
    }
    // An unknown element is skipped together with everything inside it.
    if (tag != "item" && tag != "submenu") continue;
    entry.kind = tag == "item" ? RecommendedEntry::Kind::Item : RecommendedEntry::Kind::Submenu;
    entry.name = text(element->Attribute("name"));
    entry.url = text(element->Attribute("url"));
    entry.color = ParseColour(element->Attribute("color"));
    // The children take their numbers first: a submenu with an address and two addressed items
    // gives them 32800 and 32801 and takes 32802 itself.
    if (entry.kind == RecommendedEntry::Kind::Submenu) ReadEntries(*element, text, entry.children, addresses);
    if (!entry.url.empty()) {
      // The table's size before the append is the position the address is about to get, so these
      // two lines must keep their order.
      entry.command = kFirstRecommendedCommand + static_cast<int>(addresses.size());
      addresses.push_back(entry.url);
    }
    into.push_back(std::move(entry));
  }
}

}  // namespace

std::optional<std::string> RecommendedMenu::AddressOf(int command) const {
  if (command < kFirstRecommendedCommand || command > kLastRecommendedCommand) return std::nullopt;
  const auto index = static_cast<std::size_t>(command - kFirstRecommendedCommand);
  // A number can lie in the handled range and still be beyond this menu's table: with 3 addresses,
  // 32803 has none.
  if (index >= addresses.size()) return std::nullopt;
  return addresses[index];
}

std::optional<RecommendedMenu> ParseRecommendedMenu(std::string_view xmlBytes) {
  TiXmlDocument document;
  // Parsing comes first because the declared encoding is read from the parsed document; names and
  // addresses are converted afterwards, one by one.
  if (!model::ParseXmlBytes(document, xmlBytes)) return std::nullopt;
  const TiXmlElement* root = document.FirstChildElement("menu");
  if (!root) return std::nullopt;
  RecommendedMenu menu;
  ReadEntries(*root, TextReader{DeclaredEncoding(document, xmlBytes)}, menu.entries, menu.addresses);
  return menu;
}

std::optional<RecommendedMenu> LoadRecommendedMenu(const std::filesystem::path& file) {
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) return std::nullopt;
  return ParseRecommendedMenu(bytes);
}

RecommendedMenu LoadRecommendedMenuOrDefault(const std::filesystem::path& file) {
  // A well-formed file whose "menu" has no entries counts as a menu, so it is shown empty and not
  // replaced by the default.
  if (auto menu = LoadRecommendedMenu(file)) return std::move(*menu);
  return DefaultRecommendedMenu();
}

RecommendedMenu DefaultRecommendedMenu() {
  // If the built-in text does not parse, the menu is empty, so callers get a menu in either case.
  return ParseRecommendedMenu(DefaultRecommendedMenuText()).value_or(RecommendedMenu{});
}

std::filesystem::path RecommendedMenuFile() { return std::filesystem::path(platform::ReaderDataFolder()) / "menu.xml"; }

}  // namespace lanternix::app
