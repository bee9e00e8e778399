// Dotted decimal versions such as 1.2.1.1.
#pragma once

namespace yfb {

// True when version a is newer than version b. Components are compared as
// unsigned 16-bit numbers (modulo 65536, at most 7 characters each); an empty b
// is older than anything, a null a is never newer, and a version that only
// extends the other (1.2.0.1 against 1.2) is not newer.
bool IsNewVersionText(const char* a, const char* b);

}  // namespace yfb
