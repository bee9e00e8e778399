#include "model/favorites_file.h"

#include <string>

#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"

namespace lanternix::model {
namespace {

std::string ChildTextFromUtf8(const TiXmlElement& element, const char* name) {
  const char* text = FirstChildValue(element.FirstChildElement(name));
  return text ? platform::Utf8ToCodePage(text) : std::string();
}

void WriteChildren(const FavoriteList& list, NodeId parent, TiXmlElement& into) {
  for (NodeId node : list.Children(parent)) {
    if (list.IsFolder(node)) {
      auto* folder = new TiXmlElement("folder");
      folder->SetAttribute("name", platform::CodePageToUtf8(list.Label(node)));
      folder->SetAttribute("open", list.IsOpen(node) ? 1 : 0);
      WriteChildren(list, node, *folder);
      into.LinkEndChild(folder);
    } else {
      auto* favorite = new TiXmlElement("favorite");
      AddTextChild(*favorite, "name", platform::CodePageToUtf8(list.Label(node)));
      AddTextChild(*favorite, "link", platform::CodePageToUtf8(list.Address(node)));
      into.LinkEndChild(favorite);
    }
  }
}

}  // namespace

std::filesystem::path FavoritesFilePath() {
  return std::filesystem::path(platform::ReaderDataFolder() + "favorite.xml");
}

void ReadFavorites(const TiXmlElement& element, FavoriteList& list, NodeId parent) {
  for (const TiXmlElement* child = element.FirstChildElement(); child;
       child = child->NextSiblingElement()) {
    const std::string_view name = child->ValueStr();
    if (name == "folder") {
      const NodeId folder =
          list.AddFolder(platform::Utf8ToCodePage(TextAttribute(*child, "name")), false, parent);
      ReadFavorites(*child, list, folder);
      if (NumberAttribute(*child, "open") != 0) list.SetOpen(folder, true);
    } else if (name == "favorite") {
      list.AppendFavorite(ChildTextFromUtf8(*child, "name"), ChildTextFromUtf8(*child, "link"),
                          parent);
    }
  }
}

void LoadFavoritesText(FavoriteList& list, std::string_view text) {
  TiXmlDocument doc;
  if (!ParseXmlText(doc, text)) return;
  if (const TiXmlElement* tree = doc.FirstChildElement("tree")) ReadFavorites(*tree, list, kTopLevel);
}

void LoadFavorites(FavoriteList& list, const std::filesystem::path& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    list.AddFolder(kDefaultFavoritesFolder, false);
    return;
  }
  std::string bytes;
  if (platform::ReadWholeFile(file, bytes)) LoadFavoritesText(list, bytes);
}

std::string PrintFavorites(const FavoriteList& list) {
  TiXmlDocument doc;
  AddUtf8Declaration(doc);
  auto* tree = new TiXmlElement("tree");
  WriteChildren(list, kTopLevel, *tree);
  doc.LinkEndChild(tree);
  return PrintXml(doc);
}

bool WriteFavorites(const FavoriteList& list, const std::filesystem::path& file) {
  return platform::ReplaceFileContents(file, PrintFavorites(list));
}

bool SaveFavorites(FavoriteList& list, const std::filesystem::path& file) {
  if (list.Empty()) list.AddFolder(kDefaultFavoritesFolder, true);
  return WriteFavorites(list, file);
}

NodeId AddFavorite(FavoriteList& list, std::string_view name, std::string_view address,
                   NodeId parent, NodeId after, const std::filesystem::path& file) {
  const NodeId node = list.AppendFavorite(name, address, parent, after);
  if (node != kNoNode) SaveFavorites(list, file);
  return node;
}

}  // namespace lanternix::model
