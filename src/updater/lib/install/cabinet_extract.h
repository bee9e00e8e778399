// Extraction of a cabinet file into the download area (libmspack).
#pragma once

#include <filesystem>
#include <string>

#include "updater/lib/install/install_progress.h"

namespace yfb {

// Extracts every member of "<downloadArea>/<cabinetName>" directly into
// downloadArea, replacing files of the same name. Reports 102 before (false
// cancels), 202 before each member (answer not used) and 902 after (its answer
// is the result); the label is cabinetName. Fails (false) when the cabinet cannot
// be read, continues in or from another cabinet, holds a member whose name is not
// a plain file name (IsPlainFileName: checked for all members before anything is
// written), or a member cannot be extracted. Any thread.
bool ExtractCabinet(const std::filesystem::path& downloadArea, const std::string& cabinetName,
                    InstallProgress* progress);

// Removes from downloadArea the files that the cabinet's members were (or would
// be) extracted to, so that a package that failed to install leaves nothing
// behind. A cabinet that cannot be read removes nothing. Any thread.
void RemoveCabinetMembers(const std::filesystem::path& downloadArea, const std::string& cabinetName);

}  // namespace yfb
