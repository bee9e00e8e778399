/*
 * Converts the favorites between the list in memory and XML text, for loading, saving, export and
 * import. Loading parses the text, checks its depth and only then adds nodes; saving checks the
 * tree's depth before printing it. An import is opened first and merged in a second step, with the
 * parsed document kept in between. The recursive helpers do not check the depth, so their callers
 * have to do it first.
 */
#include "model/favorites_file.h"

#include <string>
#include <unordered_set>

#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/xml_guard.h"

namespace lanternix::model {
namespace {

std::string ChildTextFromUtf8(const TiXmlElement& element, const char* name) {
  const char* text = FirstChildValue(element.FirstChildElement(name));
  // A null text becomes an empty string, so a favorite lacking a name or link is still read.
  return text ? platform::Utf8ToCodePage(text) : std::string();
}

void WriteChildren(const FavoriteList& list, NodeId parent, TiXmlElement& into) {
  for (NodeId node : list.Children(parent)) {
    if (list.IsFolder(node)) {
      auto* folder = new TiXmlElement("folder");
      folder->SetAttribute("name", platform::CodePageToUtf8(list.Label(node)));
      folder->SetAttribute("open", list.IsOpen(node) ? 1 : 0);
      WriteChildren(list, node, *folder);
      // LinkEndChild hands the element to its new parent, which deletes it; the raw new needs no
      // delete here.
      into.LinkEndChild(folder);
    } else {
      auto* favorite = new TiXmlElement("favorite");
      AddTextChild(*favorite, "name", platform::CodePageToUtf8(list.Label(node)));
      AddTextChild(*favorite, "link", platform::CodePageToUtf8(list.Address(node)));
      into.LinkEndChild(favorite);
    }
  }
}

// <tree> of a well-formed text within the nesting limit, else nullptr.
const TiXmlElement* ParseTree(TiXmlDocument& doc, std::string_view text) {
  return ParseXmlText(doc, text) ? doc.FirstChildElement("tree") : nullptr;
}

void ReadChildren(const TiXmlElement& element, FavoriteList& list, NodeId parent) {
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->ValueStr();
    if (name == "folder") {
      // Names are taken as they stand, without the uniqueness step, so equal folder names in the
      // file survive loading.
      const NodeId folder = list.AddFolder(platform::Utf8ToCodePage(TextAttribute(*child, "name")), false, parent);
      ReadChildren(*child, list, folder);
      // AddFolder makes a collapsed folder; it is opened once its children are in, so observers
      // hear of the change with the contents present.
      if (NumberAttribute(*child, "open") != 0) list.SetOpen(folder, true);
    } else if (name == "favorite") {
      list.AppendFavorite(ChildTextFromUtf8(*child, "name"), ChildTextFromUtf8(*child, "link"), parent);
    }
  }
}

// The folder of that name among the parent's children from before the import.
NodeId FolderNamed(const FavoriteList& list, NodeId parent, const std::string& name,
                   const std::unordered_set<NodeId>& before) {
  for (NodeId node : list.Children(parent)) {
    // Folders made by the running import are not in the set, so two folders of one name in the
    // file stay two unless the list had one before.
    if (before.contains(node) && list.IsFolder(node) && list.Label(node) == name) return node;
  }
  return kNoNode;
}

bool HoldsAddress(const FavoriteList& list, NodeId parent, const std::string& address) {
  for (NodeId node : list.Children(parent)) {
    // Looks at direct children only; the same address in a subfolder does not count.
    if (!list.IsFolder(node) && list.Address(node) == address) return true;
  }
  return false;
}

// An import into a list that holds favorites already: a folder goes into the
// folder of its name at its level, and a favorite whose address is in its
// folder already is left out.
void MergeChildren(const TiXmlElement& element, FavoriteList& list, NodeId parent,
                   const std::unordered_set<NodeId>& before) {
  for (const TiXmlElement* child = element.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->ValueStr();
    if (name == "folder") {
      const std::string label = platform::Utf8ToCodePage(TextAttribute(*child, "name"));
      // If the list has News holding x and the file has News holding x and y, the existing folder
      // is used and only y is added.
      NodeId folder = FolderNamed(list, parent, label, before);
      const bool made = folder == kNoNode;
      if (made) folder = list.AddFolder(label, false, parent);
      MergeChildren(*child, list, folder, before);
      // A folder that was there before keeps its own open or collapsed state.
      if (made && NumberAttribute(*child, "open") != 0) list.SetOpen(folder, true);
    } else if (name == "favorite") {
      const std::string address = ChildTextFromUtf8(*child, "link");
      if (!HoldsAddress(list, parent, address)) list.AppendFavorite(ChildTextFromUtf8(*child, "name"), address, parent);
    }
  }
}

void CollectNodes(const FavoriteList& list, NodeId parent, std::unordered_set<NodeId>& into) {
  for (NodeId node : list.Children(parent)) {
    into.insert(node);
    CollectNodes(list, node, into);
  }
}

bool FitsTheFile(const FavoriteList& list) { return TreeDepth(list.tree()) <= kMaxFavoritesDepth; }

}  // namespace

std::filesystem::path FavoritesFilePath() {
  return std::filesystem::path(platform::ReaderDataFolder() + "favorite.xml");
}

bool ReadFavorites(const TiXmlElement& element, FavoriteList& list, NodeId parent) {
  // Adds the parent's level to the depth of the nodes to come: three levels below a parent at
  // level 2 reach level 5. Testing before the first node is added leaves the list untouched on
  // refusal.
  if (list.tree().Level(parent) + ListNodeDepth(element, "folder", "favorite") > kMaxFavoritesDepth) return false;
  ReadChildren(element, list, parent);
  return true;
}

bool LoadFavoritesText(FavoriteList& list, std::string_view text) {
  // The returned element belongs to this document, which therefore has to outlive its use.
  TiXmlDocument doc;
  const TiXmlElement* tree = ParseTree(doc, text);
  return tree && ReadFavorites(*tree, list, kTopLevel);
}

bool FavoritesTextReadable(std::string_view text) {
  TiXmlDocument doc;
  const TiXmlElement* tree = ParseTree(doc, text);
  // Applies the same conditions as loading into an empty list, but builds no nodes.
  return tree && ListNodeDepth(*tree, "folder", "favorite") <= kMaxFavoritesDepth;
}

ListFileState LoadFavorites(FavoriteList& list, const std::filesystem::path& file) {
  std::string bytes;
  // The check reads the text into the list itself, so it is parsed once.
  const auto readInto = [&list](std::string_view text) { return LoadFavoritesText(list, text); };
  const ListFileState state = ReadListFile(file, readInto, bytes);
  if (state == ListFileState::kAbsent) list.AddFolder(kDefaultFavoritesFolder, false);
  return state;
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
  // The depth test comes first, so a tree that is too deep is neither printed nor written. Unlike
  // SaveFavorites, this replaces the target directly, and an empty list is exported without a
  // default folder.
  return FitsTheFile(list) && platform::ReplaceFileContents(file, PrintFavorites(list));
}

bool SaveFavorites(FavoriteList& list, const std::filesystem::path& file, std::string* error) {
  // This changes the list itself, so observers hear of the new folder even if the save then fails.
  if (list.Empty()) list.AddFolder(kDefaultFavoritesFolder, true);
  // A tree that loading would refuse is not printed at all (a deep one would
  // print quadratically many indentation bytes).
  if (!FitsTheFile(list)) {
    if (error) *error = "the favorites nest too deeply to be saved";
    return false;
  }
  return SaveListText(file, PrintFavorites(list), FavoritesTextReadable, error);
}

void OpenFavoritesImport(const std::filesystem::path& file, FavoritesImportFile& into) {
  // The pointer leads into the document of the same struct, so it is valid only while that
  // document lives unchanged.
  into.tree = LoadXmlFile(into.doc, file) ? into.doc.FirstChildElement("tree") : nullptr;
  // Refused before the keep question, so that no answer empties the tree for nothing.
  if (into.tree && ListNodeDepth(*into.tree, "folder", "favorite") > kMaxFavoritesDepth) into.tree = nullptr;
}

int ImportFavorites(const FavoritesImportFile& import, FavoriteList& list) {
  if (!import.tree) return 0;
  const std::size_t before = list.links().size();
  // The import's own depth is enough to test: merging keeps every folder at its level in the file,
  // so the result is no deeper than the deeper of list and import.
  if (ListNodeDepth(*import.tree, "folder", "favorite") > kMaxFavoritesDepth) return 0;
  std::unordered_set<NodeId> existing;
  // Taken before merging, so that MergeChildren can tell old folders from those it makes.
  CollectNodes(list, kTopLevel, existing);
  MergeChildren(*import.tree, list, kTopLevel, existing);
  // The link table only grows, by one entry per appended favorite, so going from 10 to 13 entries
  // means 3 favorites; new folders are not counted.
  return static_cast<int>(list.links().size() - before);
}

NodeId AddFavorite(FavoriteList& list, std::string_view name, std::string_view address, NodeId parent, NodeId after,
                   const std::filesystem::path& file) {
  const NodeId node = list.AppendFavorite(name, address, parent, after);
  // The save's result is dropped: the node is returned, and stays in the list, even when the file
  // could not be written.
  if (node != kNoNode) SaveFavorites(list, file);
  return node;
}

}  // namespace lanternix::model
