/*
 * Turns the channel tree into XML text and back, and joins that to the shared list-file loading
 * and saving. Text on its way in passes ParseTree before ReadChildren adds a single node, so
 * refused text leaves the list untouched. On its way out the tree's depth is measured first, then
 * WriteChildren mirrors the tree element by element. Loading and saving share one depth limit and
 * one readability test.
 */
#include "model/channel_list_file.h"

#include <cstdio>
#include <string>

#include "model/xml_io.h"
#include "platform/atomic_file.h"
#include "platform/codepage.h"
#include "platform/paths.h"
#include "platform/xml_guard.h"

namespace lanternix::model {
namespace {

// A missing element and an empty one both give an empty string, so callers need no null check.
std::string ChildText(const TiXmlElement& channel, const char* name) {
  const char* text = FirstChildValue(channel.FirstChildElement(name));
  return text ? text : "";
}

// Leaves the field alone when the element is missing or has no text, so the value set by
// ChannelInfo stays.
void ReadNumber(const TiXmlElement& channel, const char* name, std::int32_t& field) {
  if (const char* text = FirstChildValue(channel.FirstChildElement(name))) field = ParseXmlNumber(text);
}

ChannelInfo ReadChannel(const TiXmlElement& element) {
  ChannelInfo record;
  record.name = platform::Utf8ToCodePage(ChildText(element, "name"));
  record.link = ChildText(element, "link");
  ReadNumber(element, "AllNewsNum", record.AllNewsNum);
  ReadNumber(element, "UnReadNewsNum", record.UnReadNewsNum);
  ReadNumber(element, "Selected", record.Selected);
  ReadNumber(element, "TTU", record.TTU);
  ReadNumber(element, "MaxNewsNum", record.MaxNewsNum);
  return record;
}

// Adds the elements under one parent in file order and calls itself for each folder. The recursion
// is bounded because ParseTree has already refused text that nests beyond kMaxChannelListDepth.
void ReadChildren(ChannelList& list, NodeId parent, const TiXmlElement& from) {
  for (const TiXmlElement* child = from.FirstChildElement(); child; child = child->NextSiblingElement()) {
    const std::string_view name = child->ValueStr();
    if (name == "folder") {
      const NodeId group = list.AddGroup(platform::Utf8ToCodePage(TextAttribute(*child, "name")), false, parent);
      ReadChildren(list, group, *child);
      if (NumberAttribute(*child, "open") != 0) list.SetOpen(group, true);
    } else if (name == "channel") {
      const ChannelInfo record = ReadChannel(*child);
      const NodeId node = list.AppendChannel(record, parent);
      // Bold is not stored in the file but derived from the unread count: 3 unread makes the node
      // bold, 0 leaves it as it was added.
      if (record.UnReadNewsNum != 0) list.SetBold(node, true);
    }
  }
}

// Mirrors ReadChildren and ReadChannel: an element or attribute renamed here has to be renamed
// there too, or its value is lost at the next load.
void WriteChildren(const ChannelList& list, NodeId parent, TiXmlElement& into) {
  for (NodeId node : list.Children(parent)) {
    if (list.IsGroup(node)) {
      auto* folder = new TiXmlElement("folder");
      folder->SetAttribute("name", platform::CodePageToUtf8(list.Label(node)));
      folder->SetAttribute("open", list.IsOpen(node) ? 1 : 0);
      WriteChildren(list, node, *folder);
      // LinkEndChild hands the folder to its parent, which deletes it with the document, so
      // nothing here frees it.
      into.LinkEndChild(folder);
      continue;
    }
    const ChannelInfo& record = list.Record(list.Payload(node));
    auto* channel = new TiXmlElement("channel");
    AddTextChild(*channel, "name", platform::CodePageToUtf8(record.name));
    AddTextChild(*channel, "link", record.link);
    AddTextChild(*channel, "AllNewsNum", std::to_string(record.AllNewsNum));
    AddTextChild(*channel, "UnReadNewsNum", std::to_string(record.UnReadNewsNum));
    AddTextChild(*channel, "Selected", std::to_string(record.Selected));
    AddTextChild(*channel, "TTU", std::to_string(record.TTU));
    AddTextChild(*channel, "MaxNewsNum", std::to_string(record.MaxNewsNum));
    into.LinkEndChild(channel);
  }
}

// <config><tree> of a well-formed text within the nesting limit, else nullptr.
// A tree deeper than a save can write back is refused too: its list could
// never be saved again.
const TiXmlElement* ParseTree(TiXmlDocument& doc, std::string_view text) {
  if (!ParseXmlBytes(doc, text)) return nullptr;
  const TiXmlElement* config = doc.FirstChildElement("config");
  const TiXmlElement* tree = config ? config->FirstChildElement("tree") : nullptr;
  if (!tree || ListNodeDepth(*tree, "folder", "channel") > kMaxChannelListDepth) return nullptr;
  // The element belongs to doc, so the caller has to keep doc alive while it uses the result.
  return tree;
}

}  // namespace

std::filesystem::path ChannelListFilePath() {
  return std::filesystem::path(platform::ReaderDataFolder() + "config.xml");
}

bool LoadChannelListText(ChannelList& list, std::string_view text) {
  TiXmlDocument doc;
  const TiXmlElement* tree = ParseTree(doc, text);
  if (!tree) return false;
  ReadChildren(list, kTopLevel, *tree);
  return true;
}

bool ChannelListTextReadable(std::string_view text) {
  TiXmlDocument doc;
  return ParseTree(doc, text) != nullptr;
}

ListFileState LoadChannelList(ChannelList& list, const std::filesystem::path& file) {
  std::string bytes;
  // The check reads the text into the list itself, so it is parsed once.
  const auto readInto = [&list](std::string_view text) { return LoadChannelListText(list, text); };
  return ReadListFile(file, readInto, bytes);
}

// An empty list still gets its config and tree elements, which ParseTree requires.
std::string PrintChannelList(const ChannelList& list) {
  TiXmlDocument doc;
  AddUtf8Declaration(doc);
  auto* config = new TiXmlElement("config");
  auto* tree = new TiXmlElement("tree");
  WriteChildren(list, kTopLevel, *tree);
  config->LinkEndChild(tree);
  doc.LinkEndChild(config);
  return PrintXml(doc);
}

bool SaveChannelList(const ChannelList& list, const std::filesystem::path& file, std::string* error) {
  // A tree that loading would refuse is not printed at all (a deep one would
  // print quadratically many indentation bytes).
  if (TreeDepth(list.tree()) > kMaxChannelListDepth) {
    if (error) *error = "the channel list nests too deeply to be saved";
    return false;
  }
  // SaveListText gets the loader's own test, so both sides agree on what counts as a readable
  // list.
  return SaveListText(file, PrintChannelList(list), ChannelListTextReadable, error);
}

}  // namespace lanternix::model
