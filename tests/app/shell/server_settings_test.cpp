/*
 * Checks how server addresses are read from the registry and how full addresses are built from
 * them. LoadServerSettings fills one field per named value, and ServerAddress joins a configured
 * host with a path, passing an unconfigured host on as an empty address.
 */
#include "app/server_settings.h"

#include <gtest/gtest.h>

#include "platform/registry.h"

namespace lanternix::app {
namespace {

using platform::Hive;

TEST(ServerSettings, ReadsEachAddressAndLeavesMissingOnesEmpty) {
  auto& registry = platform::Registry::User();
  // Starts without the section, so the KeyExists check shows that loading alone creates the key.
  registry.DeleteKey(Hive::CurrentUser, kServersSection);
  ServerSettings empty = LoadServerSettings(registry);
  EXPECT_TRUE(registry.KeyExists(Hive::CurrentUser, kServersSection));
  EXPECT_EQ(empty.updateManifestUrl, "");
  EXPECT_EQ(empty.webSite, "");

  registry.WriteString(Hive::CurrentUser, kServersSection, "UpdateManifest", "http://u/m.yfb");
  registry.WriteString(Hive::CurrentUser, kServersSection, "WebSite", "http://w");
  registry.WriteString(Hive::CurrentUser, kServersSection, "Recommend", "r.example");
  registry.WriteString(Hive::CurrentUser, kServersSection, "Identity", "i.example");
  registry.WriteString(Hive::CurrentUser, kServersSection, "NewsSearch", "n.example");
  // Replaces the text written above under the same name, so the load must return neither the old
  // text nor "7".
  registry.WriteNumber(Hive::CurrentUser, kServersSection, "WebSite", 7);  // wrong type: not configured
  const ServerSettings servers = LoadServerSettings(registry);
  EXPECT_EQ(servers.updateManifestUrl, "http://u/m.yfb");
  EXPECT_EQ(servers.webSite, "");
  EXPECT_EQ(servers.recommendHost, "r.example");
  EXPECT_EQ(servers.identityHost, "i.example");
  EXPECT_EQ(servers.newsSearchHost, "n.example");
}

TEST(ServerSettings, AddressesOfPathsOnAServer) {
  EXPECT_EQ(ServerAddress("", "/yfb/rsshelp.html"), "");
  EXPECT_EQ(ServerAddress("www.example.cn", "/yfb/rsshelp.html"), "http://www.example.cn/yfb/rsshelp.html");
  EXPECT_EQ(ServerAddress("https://www.example.cn/", "/a"), "https://www.example.cn/a");
  EXPECT_EQ(ServerAddress("127.0.0.1:8080", "/a"), "http://127.0.0.1:8080/a");
}

}  // namespace
}  // namespace lanternix::app
