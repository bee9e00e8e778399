#include "app/recommended_menu.h"

#include <cstdlib>
#include <cstring>

#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"

namespace lanternix::app {
namespace {

std::optional<std::uint32_t> ParseColour(const char* text) {
  if (!text || !*text) return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
}

const char* AttributeOrEmpty(const TiXmlElement& element, const char* name) {
  const char* value = element.Attribute(name);
  return value ? value : "";
}

// Children in document order; an entry with an address takes the next number,
// a submenu after its own children.
void ReadEntries(const TiXmlElement& parent, std::vector<RecommendedEntry>& into,
                 std::vector<std::string>& addresses) {
  for (const TiXmlElement* element = parent.FirstChildElement(); element;
       element = element->NextSiblingElement()) {
    const std::string tag = element->Value();
    RecommendedEntry entry;
    if (tag == "block") {
      entry.kind = RecommendedEntry::Kind::Separator;
      into.push_back(std::move(entry));
      continue;
    }
    if (tag != "item" && tag != "submenu") continue;
    entry.kind = tag == "item" ? RecommendedEntry::Kind::Item : RecommendedEntry::Kind::Submenu;
    entry.name = AttributeOrEmpty(*element, "name");
    entry.url = AttributeOrEmpty(*element, "url");
    entry.color = ParseColour(element->Attribute("color"));
    if (entry.kind == RecommendedEntry::Kind::Submenu) ReadEntries(*element, entry.children, addresses);
    if (!entry.url.empty()) {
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
  if (index >= addresses.size()) return std::nullopt;
  return addresses[index];
}

std::optional<RecommendedMenu> ParseRecommendedMenu(std::string_view xmlBytes) {
  TiXmlDocument document;
  if (!model::ParseXmlBytes(document, xmlBytes)) return std::nullopt;
  const TiXmlElement* root = document.FirstChildElement("menu");
  if (!root) return std::nullopt;
  RecommendedMenu menu;
  ReadEntries(*root, menu.entries, menu.addresses);
  return menu;
}

std::optional<RecommendedMenu> LoadRecommendedMenu(const std::filesystem::path& file) {
  std::string bytes;
  if (!platform::ReadWholeFile(file, bytes)) return std::nullopt;
  return ParseRecommendedMenu(bytes);
}

std::filesystem::path RecommendedMenuFile() {
  return std::filesystem::path(platform::ReaderDataFolder()) / "menu.xml";
}

}  // namespace lanternix::app
