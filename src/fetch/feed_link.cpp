/*
 * Tells absolute links from relative ones and resolves the latter with libcurl's URL API.
 * ResolveLink does one step, a link against a base, and gives back the link as written when a step
 * fails. BaseAtElement chains that step over the xml:base attributes above an element, starting
 * from the feed's address. ResolveLinkAt combines the two and walks the tree only for links that
 * need it.
 */
#include "fetch/feed_link.h"

#include <curl/curl.h>
#include <tinyxml.h>

#include <memory>
#include <vector>

namespace lanternix::fetch {
namespace {

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsSchemeByte(char c) { return IsAlpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'; }

// Lets the early returns in ResolveLink release the handle.
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// Any scheme is kept (feed:, ftp:); blanks are encoded rather than refused.
constexpr unsigned kUrlFlags = CURLU_NON_SUPPORT_SCHEME | CURLU_ALLOW_SPACE;

}  // namespace

// A colon must come before the first byte that cannot be in a scheme: "mailto:x" is absolute,
// "a/b:c" is not because "/" ends the search, and "page" runs out without a colon.
bool IsAbsoluteLink(std::string_view link) {
  if (link.empty() || !IsAlpha(link.front())) return false;
  for (char c : link) {
    if (c == ':') return true;
    if (!IsSchemeByte(c)) return false;
  }
  return false;
}

std::string ResolveLink(std::string_view link, std::string_view base) {
  std::string written(link);
  if (link.empty() || base.empty() || IsAbsoluteLink(link)) return written;
  const std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return written;
  // libcurl wants zero-terminated text, which a string_view does not promise.
  const std::string baseText(base);
  if (curl_url_set(url.get(), CURLUPART_URL, baseText.c_str(), kUrlFlags) != CURLUE_OK) return written;
  // Set on a handle that holds an address, a relative one is resolved.
  if (curl_url_set(url.get(), CURLUPART_URL, written.c_str(), kUrlFlags) != CURLUE_OK) return written;
  char* resolved = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &resolved, 0) != CURLUE_OK || resolved == nullptr) return written;
  // The text belongs to libcurl: it is copied first and released with curl_free.
  std::string out(resolved);
  curl_free(resolved);
  return out;
}

std::string BaseAtElement(const TiXmlElement& element, std::string_view feedAddress) {
  std::vector<const char*> bases;  // innermost first
  for (const TiXmlNode* node = &element; node != nullptr; node = node->Parent()) {
    const TiXmlElement* current = node->ToElement();
    // The document at the top of the chain is a node but no element.
    if (current == nullptr) continue;
    if (const char* base = current->Attribute("xml:base")) bases.push_back(base);
  }
  std::string base(feedAddress);
  // Reversed to go from the outermost inward: "/a/" outside and "b/" inside give a path of
  // "/a/b/". An absolute xml:base replaces everything gathered before it.
  for (auto it = bases.rbegin(); it != bases.rend(); ++it) base = ResolveLink(*it, base);
  return base;
}

bool HasXmlBaseInForce(const TiXmlElement& element) {
  for (const TiXmlNode* node = &element; node != nullptr; node = node->Parent())
    if (const TiXmlElement* current = node->ToElement(); current != nullptr && current->Attribute("xml:base"))
      return true;
  return false;
}

std::string ResolveLinkAt(std::string link, const TiXmlElement& element, std::string_view feedAddress) {
  if (link.empty() || IsAbsoluteLink(link)) return link;
  return ResolveLink(link, BaseAtElement(element, feedAddress));
}

}  // namespace lanternix::fetch
