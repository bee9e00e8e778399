// What the application object shares with the rest of the program for the whole
// run: the settings, the data-file locks, the update stop flag and event, and
// the configured server addresses. Built once by the application object and
// passed by reference to those who need it (never looked up globally).
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "app/app_settings.h"
#include "model/data_file_locks.h"
#include "platform/sync.h"

namespace lanternix::app {

// Section "Servers" of the settings root, read once at start. Empty: not configured.
struct ServerSettings {
  std::string updateManifestUrl;  // value "UpdateManifest"
  std::string webSite;            // value "WebSite"
  std::string recommendHost;      // value "Recommend" (recommended menu, channel directory)
  std::string identityHost;       // value "Identity"
  std::string newsSearchHost;     // value "NewsSearch"
};

struct AppContext {
  AppSettings settings;
  // One lock per data file, held around every read and write of that file on
  // any thread (and by an update around its file's load, merge and save).
  model::DataFileLocks dataFileLock;
  // 0: go on, 1: stop. Read by downloads and the update engine.
  std::atomic<std::int32_t> updateStopFlag{0};
  // Manual reset, initially not set; set to end pending downloads at once.
  platform::Event updateStopEvent{true, false};
  ServerSettings servers;
};

}  // namespace lanternix::app
