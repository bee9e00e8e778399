/*
 * Walks the packages below every AddFile of a document and sorts them: those to work on become a
 * PackageRecord for the handler, the rest only have progress recorded. Outside mode 1, NeedsUpdate
 * makes that choice by looking at the installed manifest and at libraries in the system folder.
 * Records point into the walked document, so it has to outlive their use. A document that is null
 * or has no root counts as a completed walk.
 */
#include <mutex>

#include "updater/lib/install/file_version.h"
#include "updater/lib/manifest/manifest_xml.h"
#include "updater/lib/manifest/update_manifest.h"
#include "updater/lib/manifest/version.h"

namespace yfb {
namespace {

// "U": the package's folder on the server, ending with "/".
std::string ServerFolder(const std::string& source, const std::string& serverPath) {
  // Source "s" with serverPath "p" gives "s/p/"; without a serverPath it gives "s/".
  return serverPath.empty() ? source + "/" : source + "/" + serverPath + "/";
}

}  // namespace

// Packages the installed manifest does not know are new, unless one of their
// libraries for the system folder is already there at least as new.
bool UpdateManifest::NeedsUpdate(const TiXmlElement* package) const {
  const std::string version = TextAttribute(package, "version");
  if (const TiXmlElement* known = FindSamePackage(installed_.get(), package))
    return IsNewVersionText(version.c_str(), TextAttribute(known, "version").c_str());
  for (const TiXmlElement* file = package->FirstChildElement("File"); file; file = file->NextSiblingElement("File")) {
    const char* name = file->GetText();
    // The search for ".dll" is case-sensitive and matches anywhere in the name.
    if (!name || std::string_view(name).find(".dll") == std::string_view::npos) continue;
    std::string path = TextAttribute(file, "path") + "\\" + name;
    // The macro test comes before Expand, which rewrites path in place and would remove the
    // "%system%" prefix.
    if (!IsSystemPath(path) || !macros_.Expand(path)) continue;
    // One library whose version is equal or higher settles it; an empty version text counts as
    // older, so the loop goes on.
    if (!IsNewVersionText(version.c_str(), FileVersionText(path).c_str())) return false;
  }
  return true;
}

bool UpdateManifest::ReadPackage(TiXmlElement* package, const TiXmlElement* addFile, PackageRecord& record) {
  const char* name = package->Attribute("name");
  const char* source = addFile->Attribute("source");
  // EnumPackages skips a package refused here and carries on with the next one.
  if (!name || !source) return false;
  PackageJob& job = record.job;
  job.type = package->ValueStr();
  job.name = name;
  job.serverFolder = ServerFolder(source, TextAttribute(package, "serverPath"));
  record.clientFilter = TextAttribute(package, "ci");
  job.downLoad = NumberAttribute(package, "downLoad");
  job.patchMaxSize = NumberAttribute(package, "patchMaxSize");
  job.completeSign = NumberAttribute(package, "completeSign");
  job.patchCount = NumberAttribute(package, "patchCount");
  job.size = NumberAttribute(package, "size");
  for (const TiXmlElement* file = package->FirstChildElement("File"); file; file = file->NextSiblingElement("File")) {
    const char* text = file->GetText();
    const char* path = file->Attribute("path");
    std::string folder = path ? path : "";
    // Such a File entry is left out of job.files, while the package itself still goes to the
    // handler.
    if (!text || !path || !macros_.Expand(folder)) continue;
    job.files.push_back(FileJob{text, folder, TextAttribute(file, "description"), TextAttribute(file, "param"),
                                NumberAttribute(file, "option")});
  }
  job.owner = package;
  record.element = package;
  record.manifest = this;
  return true;
}

bool UpdateManifest::EnumPackages(PackageHandler& handler, TiXmlDocument* document, int mode) {
  TiXmlElement* root = document ? document->RootElement() : nullptr;
  if (!root) return true;
  for (TiXmlElement* add = root->FirstChildElement("AddFile"); add; add = add->NextSiblingElement("AddFile")) {
    for (TiXmlElement* package = add->FirstChildElement(); package; package = package->NextSiblingElement()) {
      if (mode == 1 || NeedsUpdate(package)) {
        PackageRecord record;
        if (!ReadPackage(package, add, record)) continue;
        // A refusal by the handler ends the whole walk, including the remaining AddFile elements.
        if (!handler.OnPackage(&record, mode)) return false;
        continue;
      }
      // The package is already satisfied, so it takes over the installed entry's progress. There
      // is no such entry when a system library decided the matter.
      const TiXmlElement* known = FindSamePackage(installed_.get(), package);
      PackageJob status;
      status.owner = package;
      status.downLoad = NumberAttribute(known, "downLoad");
      status.completeSign = NumberAttribute(known, "completeSign");
      const std::string version = TextAttribute(known, "version");
      // Passing null leaves the version attribute of the walked package as it is.
      SavePackageStatus(status, known && known->Attribute("version") ? version.c_str() : nullptr);
    }
  }
  return true;
}

}  // namespace yfb
