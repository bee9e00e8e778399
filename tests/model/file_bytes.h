// The shared byte helpers under the model tests' namespace.
#pragma once

#include "whole_files.h"

namespace lanternix::model::testing {

using lanternix::testing::FileBytes;
using lanternix::testing::WriteBytes;

}  // namespace lanternix::model::testing
