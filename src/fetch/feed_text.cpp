#include "fetch/feed_text.h"

#include <tinyxml.h>

namespace lanternix::fetch {
namespace {

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsWhiteSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

void GatherXhtmlText(const TiXmlNode& element, std::string& out) {
  const TiXmlNode* first = element.FirstChild();
  if (first == nullptr) return;
  if (first->ToElement() != nullptr) GatherXhtmlText(*first, out);
  for (const TiXmlNode* node = first; node != nullptr; node = node->NextSibling())
    if (node->ToText() != nullptr) out += node->ValueStr();
}

bool HasXhtmlType(const TiXmlElement& element) {
  const char* type = element.Attribute("type");
  return type != nullptr && (EqualsNoCase(type, "application/xhtml+xml") || EqualsNoCase(type, "xhtml"));
}

bool HoldsElement(const TiXmlElement& element) {
  for (const TiXmlNode* node = element.FirstChild(); node != nullptr; node = node->NextSibling())
    if (node->ToElement() != nullptr) return true;
  return false;
}

void GatherAllText(const TiXmlNode& node, std::string& out) {
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->ToText() != nullptr)
      out += child->ValueStr();
    else if (child->ToElement() != nullptr)
      GatherAllText(*child, out);
  }
}

void AppendEscaped(std::string_view text, bool inAttribute, std::string& out) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (inAttribute) {
          out += "&quot;";
          break;
        }
        [[fallthrough]];
      default: out += c;
    }
  }
}

// Recursion is bounded by the nesting limit every feed passed before parsing.
void PrintChildren(const TiXmlNode& parent, std::string& out) {
  for (const TiXmlNode* node = parent.FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (const TiXmlText* text = node->ToText()) {
      if (text->CDATA())
        out += text->ValueStr();
      else
        AppendEscaped(text->ValueStr(), false, out);
      continue;
    }
    const TiXmlElement* element = node->ToElement();
    if (element == nullptr) continue;
    out += '<';
    out += element->ValueStr();
    for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute != nullptr;
         attribute = attribute->Next()) {
      out += ' ';
      out += attribute->NameTStr();
      out += "=\"";
      AppendEscaped(attribute->ValueStr(), true, out);
      out += '"';
    }
    if (element->FirstChild() == nullptr) {
      out += "/>";
      continue;
    }
    out += '>';
    PrintChildren(*element, out);
    out += "</";
    out += element->ValueStr();
    out += '>';
  }
}

}  // namespace

std::string InnerMarkup(const TiXmlElement& element) {
  std::string out;
  PrintChildren(element, out);
  return out;
}

std::string TitleText(const TiXmlElement& element) {
  const char* type = element.Attribute("type");
  if (type == nullptr || !EqualsNoCase(type, "xhtml")) return ElementText(element);
  std::string out;
  GatherAllText(element, out);
  return out;
}

std::string ElementText(const TiXmlElement& element) {
  const TiXmlNode* first = element.FirstChild();
  if (first == nullptr || first->ToText() == nullptr) return {};
  return first->ValueStr();
}

std::string ContentText(const TiXmlElement& element) {
  const TiXmlNode* first = element.FirstChild();
  if (first == nullptr) return {};
  if (HasXhtmlType(element)) {
    if (first->ToText() != nullptr) return first->ValueStr();
    std::string out;
    GatherXhtmlText(element, out);
    return out;
  }
  if (HoldsElement(element)) return InnerMarkup(element);
  return first->ToText() != nullptr ? first->ValueStr() : std::string();
}

std::string WithoutFontElement(std::string title) {
  constexpr std::string_view kOpen = "<font";
  constexpr std::string_view kClose = "</font>";
  const std::string_view text = title;
  if (text.size() < kClose.size() || !EqualsNoCase(text.substr(0, kOpen.size()), kOpen) ||
      !EqualsNoCase(text.substr(text.size() - kClose.size()), kClose)) {
    return title;
  }
  const std::size_t afterOpen = text.find('>') + 1;
  const std::size_t lastOpen = text.rfind('<');
  if (afterOpen >= lastOpen) return {};
  return std::string(text.substr(afterOpen, lastOpen - afterOpen));
}

std::string_view TrimWhiteSpace(std::string_view text) {
  while (!text.empty() && IsWhiteSpace(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsWhiteSpace(text.back())) text.remove_suffix(1);
  return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

std::string AsciiLowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  return text;
}

}  // namespace lanternix::fetch
