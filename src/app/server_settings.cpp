#include "app/server_settings.h"

#include "platform/registry.h"

namespace lanternix::app {

namespace {

std::string ReadAddress(platform::Registry& registry, const char* name) {
  return registry.ReadString(platform::Hive::CurrentUser, kServersSection, name).value_or("");
}

}  // namespace

ServerSettings LoadServerSettings(platform::Registry& registry) {
  registry.CreateKey(platform::Hive::CurrentUser, kServersSection);
  ServerSettings servers;
  servers.updateManifestUrl = ReadAddress(registry, "UpdateManifest");
  servers.webSite = ReadAddress(registry, "WebSite");
  servers.recommendHost = ReadAddress(registry, "Recommend");
  servers.identityHost = ReadAddress(registry, "Identity");
  servers.newsSearchHost = ReadAddress(registry, "NewsSearch");
  return servers;
}

std::string ServerAddress(std::string_view server, std::string_view path) {
  if (server.empty()) return {};
  std::string address(server);
  if (address.rfind("http://", 0) != 0 && address.rfind("https://", 0) != 0) address.insert(0, "http://");
  while (!address.empty() && address.back() == '/') address.pop_back();
  return address.append(path);
}

}  // namespace lanternix::app
