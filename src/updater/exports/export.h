// Marks a function as an export of YFBUpdate.so (the library is built with
// hidden visibility, so only these are visible).
#pragma once

#define YFB_EXPORT __attribute__((visibility("default")))
