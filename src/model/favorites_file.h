// The favorites file favorite.xml beside the program, also the format of
// favorites export files: <tree> with <folder name open> and <favorite> elements
// (children name and link). Names and addresses are UTF-8 in the file and
// code-page bytes in memory. Read tolerantly like config.xml, and, like it, a
// favorite.xml that exists but cannot be read is damaged: the load says so and
// no save writes over it. Written with TinyXML's standard printing and the safe
// replace, keeping the replaced file as favorite.xml.bak and skipping an
// unchanged text. GUI thread only.
#pragma once

#include <tinyxml.h>

#include <filesystem>
#include <string_view>

#include "model/favorite_list.h"
#include "model/list_file_safety.h"
#include "platform/xml_guard.h"

namespace lanternix::model {

// The deepest node level (top-level nodes at 1) that favorite.xml holds: with
// tree above the nodes and a favorite's name and link below them, its elements
// stay within the XML nesting limit. A deeper file is damaged; a deeper tree is
// not saved.
inline constexpr int kMaxFavoritesDepth = platform::kMaxXmlNesting - 2;

// ReaderDataFolder() + "favorite.xml".
std::filesystem::path FavoritesFilePath();

// Loads the file into the empty list and says how it was found. A missing
// file gives the default folder 我的收藏 (collapsed; nothing is written now);
// a damaged one (unreadable, not well-formed, nested too deeply, no <tree>)
// leaves the list empty.
ListFileState LoadFavorites(FavoriteList& list, const std::filesystem::path& file = FavoritesFilePath());
// The same from the file's text (a missing file is not the caller's case here);
// false when the text is damaged (the list is left as it was).
bool LoadFavoritesText(FavoriteList& list, std::string_view text);
// True when the text is a favorites file that loading reads.
bool FavoritesTextReadable(std::string_view text);
// Writes the whole tree; an empty tree first gets the folder 我的收藏. False
// when nothing was written: the write failed, the file on disk is damaged, or
// the tree nests too deeply to be read back (not reported to the user).
bool SaveFavorites(FavoriteList& list, const std::filesystem::path& file = FavoritesFilePath(),
                   std::string* error = nullptr);
// Appends the folders and favorites below the element under the parent, in
// document order (loading and import). False, adding nothing, when they would
// nest the list deeper than favorite.xml holds (that list could not be saved).
bool ReadFavorites(const TiXmlElement& element, FavoriteList& list, NodeId parent);
// Writes a document with the declaration and a <tree> holding the whole tree
// over the file (export); false when it failed or the tree nests too deeply.
bool WriteFavorites(const FavoriteList& list, const std::filesystem::path& file);
std::string PrintFavorites(const FavoriteList& list);
// An export file opened for import: the document, whose first <tree> element
// at document level is `tree` (null when the file cannot be read, is not
// well-formed, has no <tree> or nests deeper than favorite.xml holds).
struct FavoritesImportFile {
  TiXmlDocument doc;
  const TiXmlElement* tree = nullptr;
};
void OpenFavoritesImport(const std::filesystem::path& file, FavoritesImportFile& into);
// Adds the import's folders and favorites after the current top-level nodes.
// A folder whose name a folder of the list has at the same level is merged
// into it, and a favorite whose address its folder holds already is left out;
// what the import itself repeats is kept as the file has it. Returns the
// number of favorites added (0 also when the file would nest the list too
// deeply and nothing was added).
int ImportFavorites(const FavoritesImportFile& import, FavoriteList& list);
// Adds the favorite under the folder (or the top level) after the given node,
// then saves the favorites to the file.
NodeId AddFavorite(FavoriteList& list, std::string_view name, std::string_view address, NodeId parent, NodeId after,
                   const std::filesystem::path& file = FavoritesFilePath());

}  // namespace lanternix::model
