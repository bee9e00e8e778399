/*
 * Turns the proxy choice of the settings into the HTTP client's process-wide proxy, taking the
 * server from the http_proxy variable or from the manual fields.
 */
#include "fetch/proxy_settings.h"

#include <cstdlib>

#include "platform/http_client.h"

namespace lanternix::fetch {

BrowserProxy ParseBrowserProxy(std::string_view value) {
  const auto scheme = value.find("://");
  if (scheme != std::string_view::npos) {
    if (value.substr(0, scheme) != "http") return {};
    value.remove_prefix(scheme + 3);
  }
  value = value.substr(0, value.find('/'));
  // The last at sign ends the user and password, so a password may contain one itself.
  const auto at = value.rfind('@');
  if (at != std::string_view::npos) value.remove_prefix(at + 1);
  std::string_view host = value;
  std::string_view port;
  const auto colon = value.rfind(':');
  const auto bracket = value.rfind(']');
  // Colons inside brackets belong to an IPv6 address: "[::1]:8080" splits into [::1] and 8080,
  // while "[::1]" stays whole and gets port 80.
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    host = value.substr(0, colon);
    port = value.substr(colon + 1);
  }
  if (host.empty()) return {};
  return BrowserProxy{std::string(host), port.empty() ? "80" : std::string(port)};
}

BrowserProxy ReadBrowserProxy() {
  const char* value = std::getenv("http_proxy");
  return value ? ParseBrowserProxy(value) : BrowserProxy{};
}

void ApplyProxy(const ProxyChoice& choice) {
  platform::ProxyConfig proxy;
  if (choice.proxyType == 1) {
    const BrowserProxy browser = ReadBrowserProxy();
    proxy.host = browser.server;
    proxy.port = browser.port;
  } else if (choice.proxyType == 2) {
    proxy.host = choice.server;
    proxy.port = choice.port;
    proxy.user = choice.user;
    proxy.password = choice.password;
  }
  // Type 0, and a browser proxy that is unset, leave the host empty and so mean a direct
  // connection.
  proxy.enabled = !proxy.host.empty();
  if (proxy.user.empty()) proxy.password.clear();
  platform::SetProcessProxy(proxy);
}

}  // namespace lanternix::fetch
