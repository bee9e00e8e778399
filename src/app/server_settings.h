// The server addresses of section "Servers" of the settings root, read once at
// start by the application object (see ServerSettings in app/app_context.h).
#pragma once

#include <string>
#include <string_view>

#include "app/app_context.h"

namespace lanternix::platform {
class Registry;
}

namespace lanternix::app {

inline constexpr const char* kServersSection = "Software\\Tolu\\Lanternix\\Servers";

// Missing or unreadable values stay empty ("not configured"). Creates the
// section key when it is missing, as every settings read does.
ServerSettings LoadServerSettings(platform::Registry& registry);

// The address of a path on a configured server: the setting may be a host
// ("news.example.cn", "127.0.0.1:8080") or a base address with its scheme.
// Empty when the server is not configured.
std::string ServerAddress(std::string_view server, std::string_view path);

}  // namespace lanternix::app
