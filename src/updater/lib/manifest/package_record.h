// One package while the engine works on it: the install engine's PackageJob
// (whose owner is the package element in the walked document) plus what only
// the manifest side knows.
#pragma once

#include <tinyxml.h>

#include <string>

#include "updater/lib/install/package_job.h"

namespace yfb {

class UpdateManifest;

struct PackageRecord {
  std::string clientFilter;  // the "ci" attribute; empty matches every client
  PackageJob job;            // job.owner is element
  TiXmlElement* element = nullptr;
  UpdateManifest* manifest = nullptr;
};

// The package walk hands each package to the engine (mode 0 update, 1 removal)
// and ends with a null record in mode 2. False stops the walk.
class PackageHandler {
 public:
  virtual bool OnPackage(PackageRecord* record, int mode) = 0;

 protected:
  ~PackageHandler() = default;
};

}  // namespace yfb
