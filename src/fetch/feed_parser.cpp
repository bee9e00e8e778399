#include "fetch/feed_parser.h"

#include <tinyxml.h>

#include <optional>

#include "fetch/feed_date.h"
#include "fetch/feed_encoding.h"
#include "fetch/feed_item.h"
#include "fetch/feed_json.h"
#include "fetch/feed_link.h"
#include "fetch/feed_text.h"
#include "platform/xml_guard.h"

namespace lanternix::fetch {
namespace {

using model::ChannelValues;
using model::RssDoc;

enum class FeedFormat { kRss, kRdf, kAtom };

struct ChannelSlotName {
  std::string_view element;
  int slot;
};

// Atom's names (subtitle, rights; tagline in Atom 0.3) beside RSS's.
constexpr ChannelSlotName kChannelSlots[] = {
    {"title", model::kChannelTitle},         {"description", model::kChannelDescription},
    {"subtitle", model::kChannelDescription}, {"tagline", model::kChannelDescription},
    {"copyright", model::kChannelCopyright}, {"rights", model::kChannelCopyright},
    {"language", model::kChannelLanguage},   {"webMaster", model::kChannelCategory},
    {"category", model::kChannelCategory},   {"lastBuildDate", model::kChannelLastBuildDate},
    {"ttl", model::kChannelTtl},             {"generator", model::kChannelGenerator},
};

// Read only when the usual element left its slot empty; the lowest rank wins,
// the first of a rank.
struct ChannelFallbackName {
  std::string_view element;
  int slot;
  int rank;
};

constexpr ChannelFallbackName kChannelFallbacks[] = {
    {"dc:title", model::kChannelTitle, 0},           {"dc:description", model::kChannelDescription, 0},
    {"itunes:summary", model::kChannelDescription, 1}, {"media:description", model::kChannelDescription, 2},
    {"pubDate", model::kChannelLastBuildDate, 0},     {"dc:date", model::kChannelLastBuildDate, 1},
    {"updated", model::kChannelLastBuildDate, 2},     {"atom:updated", model::kChannelLastBuildDate, 2},
};

bool IsChannelDescription(int slot) { return slot == model::kChannelDescription; }

constexpr ChannelSlotName kImageSlots[] = {
    {"title", model::kChannelImageTitle},   {"url", model::kChannelImageUrl},
    {"link", model::kChannelImageLink},     {"width", model::kChannelImageWidth},
    {"height", model::kChannelImageHeight}, {"description", model::kChannelImageDescription},
};

// The TinyXML tree of the feed, converted by the given encoding; false when the
// feed is not well-formed or nests too deeply.
bool ParseTree(std::string_view text, const FeedEncoding& encoding, AmpersandRule rule, TiXmlDocument& tree,
               bool* repairedAmpersand = nullptr) {
  std::optional<ScannedMarkup> scanned = PrepareFeedMarkup(text, encoding, rule);
  if (!scanned) return false;
  if (repairedAmpersand != nullptr) *repairedAmpersand = scanned->repairedAmpersand;
  // TinyXML steps over a character by its lead byte: the zero padding keeps a
  // text that ends inside one from being read past its end.
  scanned->markup.append(platform::kTinyXmlPadding, '\0');
  // Without a tab size TinyXML keeps no row and column for its error
  // messages, which are never shown; that bookkeeping was a tenth of the parse.
  tree.SetTabSize(0);
  tree.Parse(scanned->markup.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !tree.Error();
}

FeedEncoding EncodingOfTree(const TiXmlDocument& tree, std::string_view httpCharset) {
  std::optional<std::string> declared;
  if (const TiXmlNode* first = tree.FirstChild(); first != nullptr && first->ToDeclaration())
    declared = first->ToDeclaration()->Encoding();
  return ChooseFeedEncoding(declared, httpCharset);
}

// The feed's text as the XML reader takes it: UTF-16 and UTF-32 are converted
// to UTF-8 first, which their declaration then no longer describes.
class FeedText {
 public:
  explicit FeedText(std::string_view text) : text_(text) {
    if ((wide_ = WideFeedToUtf8(text))) text_ = *wide_;
  }
  std::string_view Text() const { return text_; }
  bool WasWide() const { return wide_.has_value(); }

 private:
  std::string_view text_;
  std::optional<std::string> wide_;
};

// The encoding is chosen from a quick look at the declaration; should TinyXML
// read the first node differently, its reading decides and the text is parsed
// again. Returns the encoding used, or nullopt when the feed is not XML.
std::optional<FeedEncoding> ParseFeedTree(const FeedText& text, std::string_view httpCharset, TiXmlDocument& tree,
                                          bool& repairedAmpersand) {
  if (text.WasWide()) {
    const FeedEncoding utf8{FeedEncodingKind::kUtf8, {}};
    if (!ParseTree(text.Text(), utf8, AmpersandRule::kRepair, tree, &repairedAmpersand)) return std::nullopt;
    return utf8;
  }
  const FeedEncoding guessed = ChooseFeedEncoding(PeekDeclaredEncoding(text.Text()), httpCharset);
  if (!ParseTree(text.Text(), guessed, AmpersandRule::kRepair, tree, &repairedAmpersand)) return std::nullopt;
  const FeedEncoding actual = EncodingOfTree(tree, httpCharset);
  if (actual == guessed) return guessed;
  tree.Clear();
  if (!ParseTree(text.Text(), actual, AmpersandRule::kRepair, tree, &repairedAmpersand)) return std::nullopt;
  return actual;
}

// Where a feed's channel values and items are.
struct FeedLayout {
  FeedFormat format;
  const TiXmlElement* root;
  const TiXmlElement* channel;
};

std::optional<FeedLayout> FindLayout(const TiXmlDocument& tree) {
  if (const TiXmlElement* root = tree.FirstChildElement("rss"))
    return FeedLayout{FeedFormat::kRss, root, root->FirstChildElement("channel")};
  if (const TiXmlElement* root = tree.FirstChildElement("rdf:RDF"))
    return FeedLayout{FeedFormat::kRdf, root, root->FirstChildElement("channel")};
  if (const TiXmlElement* root = tree.FirstChildElement("feed")) return FeedLayout{FeedFormat::kAtom, root, root};
  return std::nullopt;
}

// The item elements in document order, as the reader meets them.
template <typename Visit>
void ForEachItemElement(const FeedLayout& layout, Visit visit) {
  if (layout.format == FeedFormat::kRss) {
    for (const TiXmlElement* child = layout.channel->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
      if (child->ValueStr() == "item" && !visit(*child)) return;
    return;
  }
  const char* name = layout.format == FeedFormat::kAtom && layout.root->FirstChildElement("item") == nullptr
                         ? "entry"
                         : "item";
  for (const TiXmlElement* item = layout.root->FirstChildElement(name); item != nullptr;
       item = item->NextSiblingElement(name))
    if (!visit(*item)) return;
}

class FeedReader {
 public:
  FeedReader(RssDoc& doc, int maxItems, std::string_view address)
      : doc_(doc), maxItems_(maxItems), address_(address) {}

  // Reads the channel element's values and, for RSS, the items among them.
  void ReadChannel(const TiXmlElement& channel, FeedFormat format) {
    for (const TiXmlElement* child = channel.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      const std::string& name = child->ValueStr();
      if (name == "image") {
        for (const TiXmlElement* part = child->FirstChildElement(); part != nullptr;
             part = part->NextSiblingElement())
          SetSlot(*part, std::begin(kImageSlots), std::end(kImageSlots));
      } else if (format == FeedFormat::kRss && name == "item") {
        if (!AppendItem(*child)) return;
      } else if (name == "link") {
        ReadChannelLink(*child);
      } else if (name == "atom:link") {
        if (IsArticleLink(*child) && child->Attribute("href") != nullptr && atomLink_ == nullptr) atomLink_ = child;
      } else if (!SetSlot(*child, std::begin(kChannelSlots), std::end(kChannelSlots))) {
        OfferFallback(*child);
      }
    }
  }

  // Fills the slots the usual elements left empty from the others met.
  void ApplyFallbacks() {
    for (const Fallback& fallback : fallbacks_) {
      std::string& slot = doc_.channel[static_cast<std::size_t>(fallback.slot)];
      if (slot.empty()) slot = SlotText(*fallback.element, fallback.slot);
    }
    std::string& link = doc_.channel[model::kChannelLink];
    if (link.empty() && atomLink_ != nullptr) link = ResolveLinkAt(LinkText(*atomLink_), *atomLink_, address_);
  }

  void ReadItems(const FeedLayout& layout) {
    ForEachItemElement(layout, [this](const TiXmlElement& item) { return AppendItem(item); });
  }

 private:
  // False when the element names none of the slots.
  bool SetSlot(const TiXmlElement& element, const ChannelSlotName* begin, const ChannelSlotName* end) {
    for (const ChannelSlotName* entry = begin; entry != end; ++entry) {
      if (element.ValueStr() == entry->element) {
        doc_.channel[static_cast<std::size_t>(entry->slot)] = SlotText(element, entry->slot);
        return true;
      }
    }
    return false;
  }

  // A description keeps its markup; every other value is text.
  static std::string SlotText(const TiXmlElement& element, int slot) {
    return IsChannelDescription(slot) ? ContentText(element) : TitleText(element);
  }

  void OfferFallback(const TiXmlElement& element) {
    for (const ChannelFallbackName& entry : kChannelFallbacks) {
      if (element.ValueStr() != entry.element) continue;
      for (Fallback& fallback : fallbacks_) {
        if (fallback.slot != entry.slot) continue;
        if (entry.rank < fallback.rank) fallback = {&element, entry.slot, entry.rank};
        return;
      }
      fallbacks_.push_back({&element, entry.slot, entry.rank});
      return;
    }
  }

  // RSS writes the channel's link as text, Atom as the href of its
  // "alternate" link; other Atom links (self, hub) leave the slot alone.
  void ReadChannelLink(const TiXmlElement& link) {
    std::string& slot = doc_.channel[model::kChannelLink];
    if (link.FirstChild() != nullptr) {
      slot = ElementText(link);
      const std::string_view trimmed = TrimWhiteSpace(slot);
      if (!trimmed.empty() && !IsAbsoluteLink(trimmed)) slot = ResolveLinkAt(std::string(trimmed), link, address_);
    } else if (IsArticleLink(link) && link.Attribute("href") != nullptr) {
      slot = ResolveLinkAt(LinkText(link), link, address_);
    }
  }

  // False, without reading the item, when the document is full.
  bool AppendItem(const TiXmlElement& item) {
    if (static_cast<long long>(doc_.items.size()) >= maxItems_) return false;
    if (parseTime_.empty()) parseTime_ = CurrentDisplayTime();
    doc_.items.push_back(ReadFeedItem(item, FeedItemContext{parseTime_, address_}));
    return true;
  }

  struct Fallback {
    const TiXmlElement* element;
    int slot;
    int rank;
  };

  RssDoc& doc_;
  std::vector<Fallback> fallbacks_;
  const TiXmlElement* atomLink_ = nullptr;  // an RSS channel's atom:link to its site
  long long maxItems_;
  std::string_view address_;
  std::string parseTime_;
};

// Where ampersands were repaired, TinyXML alone read some links differently
// before: the items' legacy links come from a reading of the same text without
// the repair. Its elements are the same, so items pair up in order.
void TakeLegacyLinks(const FeedText& text, const FeedEncoding& encoding, std::vector<model::RssItem>& items,
                     std::size_t first) {
  TiXmlDocument legacy;
  if (!ParseTree(text.Text(), encoding, AmpersandRule::kAsWritten, legacy)) return;
  const std::optional<FeedLayout> layout = FindLayout(legacy);
  if (!layout || layout->channel == nullptr) return;
  std::size_t index = first;
  ForEachItemElement(*layout, [&](const TiXmlElement& element) {
    if (index >= items.size()) return false;
    model::RssItem& item = items[index++];
    std::string link = LegacyItemLink(element);
    item.legacyLink = link != item.link ? std::move(link) : std::string();
    return true;
  });
}

}  // namespace

std::string ParseFeed(std::string_view text, RssDoc& doc, int maxItems, const FeedSource& source) {
  const std::string_view address = source.address.empty() ? std::string_view(doc.address) : source.address;
  if (LooksLikeJson(text)) return ParseJsonFeed(text, doc, maxItems, address, source.contentType);

  const std::string notFeed(model::kResultNotFeed);
  const FeedText feedText(text);
  TiXmlDocument tree;
  bool repairedAmpersand = false;
  const std::optional<FeedEncoding> encoding = ParseFeedTree(feedText, source.httpCharset, tree, repairedAmpersand);
  if (!encoding) return notFeed;

  const std::optional<FeedLayout> layout = FindLayout(tree);
  if (!layout || layout->channel == nullptr || layout->channel->FirstChild() == nullptr) return notFeed;

  const std::size_t first = doc.items.size();
  FeedReader reader(doc, maxItems, address);
  reader.ReadChannel(*layout->channel, layout->format);
  reader.ApplyFallbacks();
  if (layout->format != FeedFormat::kRss) reader.ReadItems(*layout);
  if (repairedAmpersand) TakeLegacyLinks(feedText, *encoding, doc.items, first);
  return {};
}

}  // namespace lanternix::fetch
