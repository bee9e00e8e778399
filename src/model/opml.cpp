/*
 * Converts between the channel list and an OPML document held as a TinyXML tree. Export walks the
 * list recursively, from the top level or from one node, hangs outlines under body and prints the
 * tree to text, which WriteOpml puts over a file. Import parses a file or a text and checks the
 * document, the parent and the resulting depth before it touches the list; OpmlReader then appends
 * groups and channels in document order. Names may change between code page and UTF-8 on the way,
 * while links pass as they are.
 */
#include "model/opml.h"

#include <cctype>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>

#include "model/list_file_safety.h"
#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/xml_guard.h"

namespace lanternix::model {
namespace {

// A group gets a title but no xmlUrl, because ReadChildren tells the two kinds apart by that
// attribute alone. Linking hands the outline to its parent element, so nothing is deleted here.
void WriteOutline(const ChannelList& list, NodeId node, TiXmlElement& into) {
  auto* outline = new TiXmlElement("outline");
  if (list.IsGroup(node)) {
    outline->SetAttribute("title", platform::CodePageToUtf8(list.Label(node)));
    for (NodeId child : list.Children(node)) WriteOutline(list, child, *outline);
  } else {
    const ChannelInfo& record = list.Record(list.Payload(node));
    const std::string name = platform::CodePageToUtf8(record.name);
    outline->SetAttribute("title", name);
    outline->SetAttribute("text", name);
    outline->SetAttribute("type", "rss");
    outline->SetAttribute("xmlUrl", record.link);
    outline->SetAttribute(kOpmlIntervalAttribute, record.TTU);
    outline->SetAttribute(kOpmlMaximumAttribute, record.MaxNewsNum);
  }
  into.LinkEndChild(outline);
}

// Names are code-page bytes already when the declaration names an encoding
// other than UTF-8.
bool NamesAreUtf8(const TiXmlDocument& doc) {
  const TiXmlNode* first = doc.FirstChild();
  const TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
  // Without a declaration, or with one that names no encoding, XML's default of UTF-8 holds.
  if (!declaration) return true;
  const std::string encoding = declaration->Encoding();
  if (encoding.empty()) return true;
  constexpr std::string_view kUtf8 = "utf-8";
  // Keeps the loop inside the string: "GBK" is refused here by its length, "gb2312" in the loop at
  // its first letter. Five characters are compared without regard to case, so "UTF-8" passes.
  if (encoding.size() < kUtf8.size()) return false;
  for (std::size_t i = 0; i < kUtf8.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(encoding[i])) != kUtf8[i]) return false;
  return true;
}

// The whole attribute as a decimal number, or nothing.
std::optional<std::int32_t> IntAttribute(const TiXmlElement& outline, const char* name) {
  const char* text = outline.Attribute(name);
  if (!text || !*text) return std::nullopt;
  std::int32_t value = 0;
  const char* end = text + std::strlen(text);
  // from_chars takes a minus but no plus sign or leading space, and reports a value beyond 32 bits
  // as an error. "60" gives 60, while "60min" stops at the m, short of the end, and gives nothing.
  const auto [at, error] = std::from_chars(text, end, value);
  if (error != std::errc() || at != end) return std::nullopt;
  return value;
}

// Our attribute names under the prefix the document binds to our namespace
// (lanternix when it binds none).
struct OurAttributes {
  std::string interval = kOpmlIntervalAttribute;
  std::string maximum = kOpmlMaximumAttribute;
};

// The first matching binding on the root wins: xmlns:lx bound to our namespace gives "lx:ttu" and
// "lx:maxSave". A default namespace (plain xmlns) does not match, since the colon is part of the
// comparison.
OurAttributes AttributesOf(const TiXmlElement& opml) {
  constexpr std::string_view kBinding = "xmlns:";
  for (const TiXmlAttribute* at = opml.FirstAttribute(); at; at = at->Next()) {
    const std::string_view name = at->Name();
    if (!name.starts_with(kBinding) || std::string_view(at->Value()) != kOpmlNamespace) continue;
    const std::string prefix(name.substr(kBinding.size()));
    return {prefix + ":ttu", prefix + ":maxSave"};
  }
  return {};
}

std::optional<std::int32_t> ValidInterval(const TiXmlElement& outline, const OurAttributes& names) {
  const auto minutes = IntAttribute(outline, names.interval.c_str());
  if (!minutes || !IsChannelInterval(*minutes)) return std::nullopt;
  return minutes;
}

// Both limits are themselves valid. A number outside them is dropped rather than clamped, so the
// caller falls back to its default.
std::optional<std::int32_t> ValidMaximum(const TiXmlElement& outline, const OurAttributes& names) {
  const auto maximum = IntAttribute(outline, names.maximum.c_str());
  if (!maximum || *maximum < kMinChannelItems || *maximum > kMaxChannelItems) return std::nullopt;
  return maximum;
}

// Holds references to the list and the defaults, so it must not outlive the ReadOpml call that
// builds it. The methods can be const because the list changes through the reference.
struct OpmlReader {
  ChannelList& target;
  const OpmlImportDefaults& defaults;
  bool utf8Names;
  OurAttributes names;

  std::string Name(const char* raw) const { return utf8Names ? platform::Utf8ToCodePage(raw) : std::string(raw); }

  void ReadChildren(const TiXmlElement& from, NodeId parent) const {
    for (const TiXmlElement* child = from.FirstChildElement(); child; child = child->NextSiblingElement()) {
      if (child->ValueStr() != "outline") continue;
      // A title that is present but empty still counts, so text is not consulted then. An outline
      // with neither attribute is skipped together with its subtree.
      const char* name = child->Attribute("title");
      if (!name) name = child->Attribute("text");
      if (!name) continue;
      // The presence of xmlUrl decides, even when it is empty. Outlines nested inside a channel
      // are not read.
      if (const char* link = child->Attribute("xmlUrl")) {
        ChannelInfo record;
        record.name = Name(name);
        record.link = link;
        // Interval and maximum fall back separately: a valid interval is kept even if the maximum
        // beside it is not.
        record.TTU = ValidInterval(*child, names).value_or(defaults.TTU);
        record.MaxNewsNum = ValidMaximum(*child, names).value_or(defaults.MaxSave);
        target.AppendChannel(record, parent);
      } else {
        // The new group's id becomes the parent for the nested outlines, so the group must exist
        // before they are read.
        ReadChildren(*child, target.AddGroup(Name(name), false, parent));
      }
    }
  }
};

}  // namespace

bool IsChannelInterval(std::int32_t minutes) {
  for (std::int32_t allowed : kChannelIntervals)
    if (allowed == minutes) return true;
  return false;
}

std::string PrintOpml(const ChannelList& list, NodeId startNode, bool wholeList) {
  TiXmlDocument doc;
  AddUtf8Declaration(doc);
  auto* opml = new TiXmlElement("opml");
  opml->SetAttribute("version", "1.1");
  // This prefix must match the one inside kOpmlIntervalAttribute and kOpmlMaximumAttribute;
  // otherwise AttributesOf would make an import look for names the outlines do not carry.
  opml->SetAttribute("xmlns:lanternix", kOpmlNamespace);
  auto* head = new TiXmlElement("head");
  auto* title = new TiXmlElement("title");
  title->LinkEndChild(new TiXmlText(kProductNameUtf8));
  head->LinkEndChild(title);
  opml->LinkEndChild(head);
  auto* body = new TiXmlElement("body");
  if (wholeList) {
    for (NodeId node : list.Children(kTopLevel)) WriteOutline(list, node, *body);
  } else if (list.Contains(startNode)) {
    // A start node the list does not contain leaves body empty, but the document is still
    // complete.
    WriteOutline(list, startNode, *body);
  }
  opml->LinkEndChild(body);
  doc.LinkEndChild(opml);
  return PrintXml(doc);
}

bool WriteOpml(const ChannelList& list, NodeId startNode, bool wholeList, const std::filesystem::path& file) {
  // opml and body above the outlines: a deeper tree would give a file that no
  // import reads back, and print quadratically many indentation bytes.
  constexpr int kElementsAboveOutlines = 2;
  // The depth is taken from the whole tree, even when a single subtree is to be written.
  if (TreeDepth(list.tree()) + kElementsAboveOutlines > platform::kMaxXmlNesting) return false;
  return platform::ReplaceFileContents(file, PrintOpml(list, startNode, wholeList));
}

bool ReadOpml(std::string_view source, bool fromFile, ChannelList& target, NodeId parent,
              const OpmlImportDefaults& defaults) {
  TiXmlDocument doc;
  const bool parsed =
      fromFile ? LoadXmlFile(doc, std::filesystem::path(std::string(source))) : ParseXmlText(doc, source);
  if (!parsed) return false;
  const TiXmlElement* opml = doc.FirstChildElement("opml");
  const TiXmlElement* body = opml ? opml->FirstChildElement("body") : nullptr;
  if (!body || (parent != kTopLevel && !target.IsGroup(parent))) return false;
  // The list must stay within what config.xml can hold once saved.
  if (target.tree().Level(parent) + ListNodeDepth(*body, "outline", "outline") > kMaxChannelListDepth) return false;
  // All refusals lie above this line, so a document that is turned down leaves the target as it
  // was.
  OpmlReader{target, defaults, NamesAreUtf8(doc), AttributesOf(*opml)}.ReadChildren(*body, parent);
  return true;
}

}  // namespace lanternix::model
