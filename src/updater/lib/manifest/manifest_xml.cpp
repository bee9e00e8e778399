/*
 * Reads and writes manifest attributes with defaults for whatever is absent, compares manifest
 * versions and finds a package again in another manifest. Null elements and documents are accepted
 * when reading, so callers can pass on the result of a failed lookup.
 */
#include "updater/lib/manifest/manifest_xml.h"

#include <cstdlib>
#include <cstring>

#include "updater/lib/manifest/version.h"

namespace yfb {

std::uint32_t NumberAttribute(const TiXmlElement* element, const char* name) {
  const char* text = element ? element->Attribute(name) : nullptr;
  // Parsing stops at the first character that is no digit: "12ab" gives 12, and text without
  // leading digits gives 0.
  return text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
}

void SetNumberAttribute(TiXmlElement* element, const char* name, std::uint32_t value) {
  element->SetAttribute(name, std::to_string(value));
}

std::string TextAttribute(const TiXmlElement* element, const char* name) {
  const char* text = element ? element->Attribute(name) : nullptr;
  return text ? text : "";
}

std::string RootVersion(const TiXmlDocument* document) {
  const TiXmlElement* root = document ? document->RootElement() : nullptr;
  const char* version = root ? root->Attribute("version") : nullptr;
  return version ? version : "0.0.0.0";
}

bool IsNewerManifest(const TiXmlDocument* fetched, const TiXmlDocument* reference) {
  if (!reference) {
    const TiXmlElement* root = fetched ? fetched->RootElement() : nullptr;
    // With nothing to compare against, having a version attribute is enough, whatever its value.
    return root && root->Attribute("version");
  }
  return IsNewVersionText(RootVersion(fetched).c_str(), RootVersion(reference).c_str());
}

TiXmlElement* FindSamePackage(TiXmlDocument* document, const TiXmlElement* package) {
  TiXmlElement* root = document ? document->RootElement() : nullptr;
  if (!root || !package) return nullptr;
  const char* name = package->Attribute("name");
  if (!name) return nullptr;
  for (TiXmlElement* add = root->FirstChildElement("AddFile"); add; add = add->NextSiblingElement("AddFile")) {
    for (TiXmlElement* candidate = add->FirstChildElement(); candidate; candidate = candidate->NextSiblingElement()) {
      const char* candidateName = candidate->Attribute("name");
      // Tag and name must both be equal. The first match wins, and the returned element still
      // belongs to the document.
      if (candidate->ValueStr() == package->ValueStr() && candidateName && std::strcmp(candidateName, name) == 0)
        return candidate;
    }
  }
  return nullptr;
}

}  // namespace yfb
