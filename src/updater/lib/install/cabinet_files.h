// The file access libmspack uses for cabinets in the download area: the
// cabinet is opened without following a link, and every member is written to a
// new file created exclusively (see area_files.h), so a link planted at a
// member's name never redirects the extraction.
//
// Stateless and shared; any thread.
#pragma once

#include <mspack.h>

namespace yfb {

mspack_system* AreaCabinetSystem();

}  // namespace yfb
