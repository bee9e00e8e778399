// The server addresses of section "Servers" of the settings root, read once at
// start by the application object (see ServerSettings in app/app_context.h).
#pragma once

#include "app/app_context.h"

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kServersSection = "Software\\Tolu\\Lanternix\\Servers";

// Missing or unreadable values stay empty ("not configured"). Creates the
// section key when it is missing, as every settings read does.
ServerSettings LoadServerSettings(platform::Registry& registry);

}  // namespace lanternix::app
