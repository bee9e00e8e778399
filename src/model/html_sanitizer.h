// Cleans feed descriptions before they go into a newspaper page.
//
// Descriptions are HTML written by anyone on the internet, and a newspaper page
// is a local page the reader trusts, so everything active is taken out while
// the markup and the pictures stay: the text is parsed by a real HTML parser
// (gumbo) and written out again through an allow-list of elements and
// attributes. Removed with their content: script, style, object, embed,
// applet, every kind of frame, forms' controls, svg and math, meta, base, link
// and the document head. Removed as attributes: every event handler, ids and
// names, anything not on the list, style attributes carrying expressions,
// bindings, imports or url() calls, and the position and z-index declarations
// of a style (which could lay a description over the page). Links keep only http and https addresses,
// images only http, https and data:image/... addresses. Elements not on the
// list but harmless (a form, a custom tag) are dropped while their content
// stays. Pictures are marked to load lazily.
//
// Pure functions, safe on any thread; no errors: any input gives a page
// fragment (possibly empty). A description too large or too deeply nested for
// a quick parse (see html_sanitizer_bound.h) comes out as its plain text.
#pragma once

#include <string>
#include <string_view>

namespace lanternix::model {

// UTF-8 in, UTF-8 out.
std::string SanitizeHtmlUtf8(std::string_view html);
// Code-page bytes in and out (the form RssItem holds).
std::string SanitizeHtml(std::string_view codePageHtml);

// The address as it may stand in a page: true for http and https addresses,
// and, when `image` is set, data:image/... addresses.
bool IsAllowedUrl(std::string_view url, bool image);

}  // namespace lanternix::model
