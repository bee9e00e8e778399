// The JSON form of a channel document shared by the commands that print one
// (dump, parse): result, version (only for a document read from a file),
// address, the 16 channel values in slot order, lastUpdate {status, days} and
// the items with their ten fields. Texts are converted from the code page to
// UTF-8. Keys keep that order.
#pragma once

#include <nlohmann/json.hpp>

#include "model/rss_doc.h"

namespace lanternix::cli {

nlohmann::ordered_json DocToJson(const model::RssDoc& doc);

}  // namespace lanternix::cli
