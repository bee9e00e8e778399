#include <strings.h>

#include "updater/lib/codec/encoded_xml.h"
#include "updater/lib/install/package_job.h"
#include "updater/lib/manifest/manifest_xml.h"
#include "updater/lib/manifest/update_manifest.h"

namespace yfb {
namespace {

constexpr std::size_t kMaxVersionLength = 63;

bool Names(const TiXmlElement* package, const std::string& fileName) {
  for (const TiXmlElement* file = package->FirstChildElement("File"); file; file = file->NextSiblingElement("File")) {
    const char* text = file->GetText();
    const char* description = file->Attribute("description");
    if ((text && strcasecmp(text, fileName.c_str()) == 0) ||
        (description && strcasecmp(description, fileName.c_str()) == 0))
      return true;
  }
  return false;
}

// The first package below any AddFile that names the file (by its text or its
// description, ignoring letter case).
TiXmlElement* FindPackageByFile(TiXmlDocument* document, const std::string& fileName) {
  TiXmlElement* root = document ? document->RootElement() : nullptr;
  if (!root) return nullptr;
  for (TiXmlElement* add = root->FirstChildElement("AddFile"); add; add = add->NextSiblingElement("AddFile"))
    for (TiXmlElement* package = add->FirstChildElement(); package; package = package->NextSiblingElement())
      if (Names(package, fileName)) return package;
  return nullptr;
}

}  // namespace

// The installed manifest's entry gets version "0.0.0.0" on disk, so the next
// update sees the package as newer; the working manifest (a copy of the
// installed one when there is none) gets the package's progress cleared.
bool UpdateManifest::MarkForRepair(const std::string& fileName) {
  if (files_.workingPath.empty()) return false;
  TiXmlElement* marked = nullptr;
  TiXmlElement* installedEntry = nullptr;
  TiXmlDocument* markedDocument = nullptr;
  if (LoadWorking()) {
    marked = FindPackageByFile(working_.get(), fileName);
    if (!marked || !(NumberAttribute(marked, "completeSign") & kComplete)) return false;
    installedEntry = FindPackageByFile(installed_.get(), fileName);
    markedDocument = working_.get();
  } else {
    marked = installedEntry = FindPackageByFile(installed_.get(), fileName);
    markedDocument = installed_.get();
  }
  if (!marked || !installedEntry) return false;

  const std::string version = TextAttribute(installedEntry, "version").substr(0, kMaxVersionLength);
  const bool hadVersion = installedEntry->Attribute("version") != nullptr;
  installedEntry->SetAttribute("version", "0.0.0.0");
  SaveEncodedXml(*installed_, files_.installedPath);
  if (hadVersion)
    installedEntry->SetAttribute("version", version);
  else
    installedEntry->RemoveAttribute("version");

  SetNumberAttribute(marked, "downLoad", 0);
  SetNumberAttribute(marked, "completeSign", 0);
  SaveEncodedXml(*markedDocument, files_.workingPath);
  return true;
}

}  // namespace yfb
