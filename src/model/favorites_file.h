// The favorites file favorite.xml beside the program, also the format of
// favorites export files: <tree> with <folder name open> and <favorite> elements
// (children name and link). Names and addresses are UTF-8 in the file and
// code-page bytes in memory. Read tolerantly like config.xml; written with
// TinyXML's standard printing and the safe replace. GUI thread only.
#pragma once

#include <tinyxml.h>

#include <filesystem>
#include <string_view>

#include "model/favorite_list.h"

namespace lanternix::model {

// ReaderDataFolder() + "favorite.xml".
std::filesystem::path FavoritesFilePath();

// Loads the file into the empty list; a missing file gives the default folder
// 我的收藏 (collapsed; nothing is written now); a file that cannot be parsed or
// has no <tree> leaves the list empty.
void LoadFavorites(FavoriteList& list, const std::filesystem::path& file = FavoritesFilePath());
// The same from the file's text (a missing file is not the caller's case here).
void LoadFavoritesText(FavoriteList& list, std::string_view text);
// Writes the whole tree; an empty tree first gets the folder 我的收藏. False
// when the write failed (not reported to the user).
bool SaveFavorites(FavoriteList& list, const std::filesystem::path& file = FavoritesFilePath());
// Appends the folders and favorites below the element under the parent, in
// document order (loading and import).
void ReadFavorites(const TiXmlElement& element, FavoriteList& list, NodeId parent);
// Writes a document with the declaration and a <tree> holding the whole tree.
bool WriteFavorites(const FavoriteList& list, const std::filesystem::path& file);
std::string PrintFavorites(const FavoriteList& list);
// Adds the favorite under the folder (or the top level) after the given node,
// then saves the favorites to the file.
NodeId AddFavorite(FavoriteList& list, std::string_view name, std::string_view address,
                   NodeId parent, NodeId after,
                   const std::filesystem::path& file = FavoritesFilePath());

}  // namespace lanternix::model
