// Small helpers over TinyXML elements of a manifest.
#pragma once

#include <tinyxml.h>

#include <cstdint>
#include <string>

namespace yfb {

// The numeric attribute as an unsigned 32-bit number; 0 when absent.
std::uint32_t NumberAttribute(const TiXmlElement* element, const char* name);
void SetNumberAttribute(TiXmlElement* element, const char* name, std::uint32_t value);
// The attribute's text; empty when absent.
std::string TextAttribute(const TiXmlElement* element, const char* name);
// The root's version: "0.0.0.0" without a root or without a version attribute.
std::string RootVersion(const TiXmlDocument* document);
// True when fetched is newer than reference; against no document, when
// fetched's root has a version attribute.
bool IsNewerManifest(const TiXmlDocument* fetched, const TiXmlDocument* reference);
// The package element of document below any AddFile whose element name and
// "name" attribute equal package's; null when there is none.
TiXmlElement* FindSamePackage(TiXmlDocument* document, const TiXmlElement* package);

}  // namespace yfb
