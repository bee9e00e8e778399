// Conversions between the document's update time (days since 30 December 1899
// 00:00 local time, with a status) and the clock. Thread-safe.
#pragma once

#include <ctime>

#include "model/rss_doc.h"

namespace lanternix::model {

// The local time of a moment as a valid update time.
UpdateTime UpdateTimeFromUnix(std::time_t moment);
// The current local time.
UpdateTime CurrentUpdateTime();

}  // namespace lanternix::model
