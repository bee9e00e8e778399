// The proxy fields of the settings as the fetcher's ApplyProxy takes them.
#pragma once

#include "app/app_settings.h"
#include "fetch/proxy_settings.h"

namespace lanternix::app {

// ApplyProxy reads the browser's proxy itself for type 1 and uses the manual
// fields only for type 2, so the fields go over as they are.
inline fetch::ProxyChoice ProxyChoiceOf(const AppSettings& settings) {
  return fetch::ProxyChoice{settings.ProxyType, settings.ProxySvr, settings.ProxyPort, settings.ProxyUsr,
                            settings.ProxyPwd};
}

}  // namespace lanternix::app
