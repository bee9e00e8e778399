// The proxy choice of the settings applied to every later download of the
// process, and the desktop's browser proxy as the options dialog shows it.
// Call from any thread; downloads already running keep their connection.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanternix::fetch {

// The settings' proxy fields: ProxyType 0 direct, 1 the browser's proxy, 2 the
// manual server, port, user and password.
struct ProxyChoice {
  std::int32_t proxyType = 0;
  std::string server;
  std::string port;
  std::string user;
  std::string password;
};

struct BrowserProxy {
  std::string server;
  std::string port;
};

// The desktop's HTTP proxy: the http_proxy environment value, or two empty
// texts when it is unset or names no HTTP proxy.
BrowserProxy ReadBrowserProxy();
// The same for a given value: "host:port", "http://[user:pw@]host[:port][/]";
// a missing port is the HTTP port 80; another scheme gives empty texts.
BrowserProxy ParseBrowserProxy(std::string_view value);

// Direct connection when the chosen server is empty, otherwise the proxy
// "http=" server ":" port, with the user and password when a user is given.
void ApplyProxy(const ProxyChoice& choice);

}  // namespace lanternix::fetch
