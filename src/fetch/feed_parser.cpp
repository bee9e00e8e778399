#include "fetch/feed_parser.h"

#include <tinyxml.h>

#include <ctime>
#include <optional>

#include "fetch/feed_encoding.h"
#include "fetch/feed_item.h"
#include "fetch/feed_text.h"

namespace lanternix::fetch {
namespace {

using model::ChannelValues;
using model::RssDoc;

enum class FeedFormat { kRss, kRdf, kAtom };

struct ChannelSlotName {
  std::string_view element;
  int slot;
};

constexpr ChannelSlotName kChannelSlots[] = {
    {"title", model::kChannelTitle},         {"link", model::kChannelLink},
    {"description", model::kChannelDescription}, {"copyright", model::kChannelCopyright},
    {"language", model::kChannelLanguage},   {"webMaster", model::kChannelCategory},
    {"category", model::kChannelCategory},   {"lastBuildDate", model::kChannelLastBuildDate},
    {"ttl", model::kChannelTtl},             {"generator", model::kChannelGenerator},
};

constexpr ChannelSlotName kImageSlots[] = {
    {"title", model::kChannelImageTitle},   {"url", model::kChannelImageUrl},
    {"link", model::kChannelImageLink},     {"width", model::kChannelImageWidth},
    {"height", model::kChannelImageHeight}, {"description", model::kChannelImageDescription},
};

std::string LocalTimeNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y/%m/%d %H:%M", &local);
  return buffer;
}

// The TinyXML tree of the feed, converted by the given encoding; false when the
// feed is not well-formed or nests too deeply.
bool ParseTree(std::string_view text, const FeedEncoding& encoding, TiXmlDocument& tree) {
  const std::optional<std::string> markup = PrepareFeedMarkup(text, encoding);
  if (!markup) return false;
  tree.Parse(markup->c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !tree.Error();
}

FeedEncoding EncodingOfTree(const TiXmlDocument& tree) {
  std::optional<std::string> declared;
  if (const TiXmlNode* first = tree.FirstChild(); first != nullptr && first->ToDeclaration())
    declared = first->ToDeclaration()->Encoding();
  return ChooseFeedEncoding(declared);
}

// The encoding is chosen from a quick look at the declaration; should TinyXML
// read the first node differently, its reading decides and the text is parsed
// again.
bool ParseFeedTree(std::string_view text, TiXmlDocument& tree) {
  const FeedEncoding guessed = ChooseFeedEncoding(PeekDeclaredEncoding(text));
  if (!ParseTree(text, guessed, tree)) return false;
  const FeedEncoding actual = EncodingOfTree(tree);
  if (actual == guessed) return true;
  tree.Clear();
  return ParseTree(text, actual, tree);
}

void SetSlot(const TiXmlElement& element, const ChannelSlotName* begin, const ChannelSlotName* end,
             ChannelValues& values) {
  for (const ChannelSlotName* entry = begin; entry != end; ++entry) {
    if (element.ValueStr() == entry->element) {
      values[static_cast<std::size_t>(entry->slot)] = ElementText(element);
      return;
    }
  }
}

class FeedReader {
 public:
  FeedReader(RssDoc& doc, int maxItems) : doc_(doc), maxItems_(maxItems) {}

  // Reads the channel element's values and, for RSS, the items among them.
  void ReadChannel(const TiXmlElement& channel, FeedFormat format) {
    for (const TiXmlElement* child = channel.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      if (child->ValueStr() == "image") {
        for (const TiXmlElement* part = child->FirstChildElement(); part != nullptr;
             part = part->NextSiblingElement())
          SetSlot(*part, std::begin(kImageSlots), std::end(kImageSlots), doc_.channel);
      } else if (format == FeedFormat::kRss && child->ValueStr() == "item") {
        if (!AppendItem(*child)) return;
      } else {
        SetSlot(*child, std::begin(kChannelSlots), std::end(kChannelSlots), doc_.channel);
      }
    }
  }

  void ReadItems(const TiXmlElement& parent, const char* name) {
    for (const TiXmlElement* item = parent.FirstChildElement(name); item != nullptr;
         item = item->NextSiblingElement(name))
      if (!AppendItem(*item)) return;
  }

 private:
  // False, without reading the item, when the document is full.
  bool AppendItem(const TiXmlElement& item) {
    if (static_cast<long long>(doc_.items.size()) >= maxItems_) return false;
    if (parseTime_.empty()) parseTime_ = LocalTimeNow();
    doc_.items.push_back(ReadFeedItem(item, parseTime_));
    return true;
  }

  RssDoc& doc_;
  long long maxItems_;
  std::string parseTime_;
};

}  // namespace

std::string ParseFeed(std::string_view text, RssDoc& doc, int maxItems) {
  const std::string notFeed(model::kResultNotFeed);
  TiXmlDocument tree;
  if (!ParseFeedTree(text, tree)) return notFeed;

  FeedFormat format;
  const TiXmlElement* root = nullptr;
  const TiXmlElement* channel = nullptr;
  if ((root = tree.FirstChildElement("rss")) != nullptr) {
    format = FeedFormat::kRss;
    channel = root->FirstChildElement("channel");
  } else if ((root = tree.FirstChildElement("rdf:RDF")) != nullptr) {
    format = FeedFormat::kRdf;
    channel = root->FirstChildElement("channel");
  } else if ((root = tree.FirstChildElement("feed")) != nullptr) {
    format = FeedFormat::kAtom;
    channel = root;
  } else {
    return notFeed;
  }
  if (channel == nullptr || channel->FirstChild() == nullptr) return notFeed;

  FeedReader reader(doc, maxItems);
  reader.ReadChannel(*channel, format);
  if (format == FeedFormat::kRdf) {
    reader.ReadItems(*root, "item");
  } else if (format == FeedFormat::kAtom) {
    reader.ReadItems(*root, root->FirstChildElement("item") != nullptr ? "item" : "entry");
  }
  return {};
}

}  // namespace lanternix::fetch
