#include "fetch/feed_parser.h"

#include <tinyxml.h>

#include <algorithm>
#include <iterator>
#include <optional>

#include "fetch/feed_date.h"
#include "fetch/feed_encoding.h"
#include "fetch/feed_item.h"
#include "fetch/feed_item_pieces.h"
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
    {"title", model::kChannelTitle},
    {"description", model::kChannelDescription},
    {"subtitle", model::kChannelDescription},
    {"tagline", model::kChannelDescription},
    {"copyright", model::kChannelCopyright},
    {"rights", model::kChannelCopyright},
    {"language", model::kChannelLanguage},
    {"webMaster", model::kChannelCategory},
    {"category", model::kChannelCategory},
    {"lastBuildDate", model::kChannelLastBuildDate},
    {"ttl", model::kChannelTtl},
    {"generator", model::kChannelGenerator},
};

// Read only when the usual element left its slot empty; the lowest rank wins,
// the first of a rank.
struct ChannelFallbackName {
  std::string_view element;
  int slot;
  int rank;
};

constexpr ChannelFallbackName kChannelFallbacks[] = {
    {"dc:title", model::kChannelTitle, 0},
    {"dc:description", model::kChannelDescription, 0},
    {"itunes:summary", model::kChannelDescription, 1},
    {"media:description", model::kChannelDescription, 2},
    {"pubDate", model::kChannelLastBuildDate, 0},
    {"dc:date", model::kChannelLastBuildDate, 1},
    {"updated", model::kChannelLastBuildDate, 2},
    {"atom:updated", model::kChannelLastBuildDate, 2},
};

bool IsChannelDescription(int slot) { return slot == model::kChannelDescription; }

constexpr ChannelSlotName kImageSlots[] = {
    {"title", model::kChannelImageTitle},   {"url", model::kChannelImageUrl},
    {"link", model::kChannelImageLink},     {"width", model::kChannelImageWidth},
    {"height", model::kChannelImageHeight}, {"description", model::kChannelImageDescription},
};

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

// The markup of the feed as TinyXML reads it, converted by the given encoding
// and zero-padded; nullopt when it nests too deeply.
std::optional<ScannedMarkup> ScanFeed(std::string_view text, const FeedEncoding& encoding, AmpersandRule rule) {
  std::optional<ScannedMarkup> scanned = PrepareFeedMarkup(text, encoding, rule);
  // TinyXML steps over a character by its lead byte: the zero padding keeps a
  // text that ends inside one from being read past its end.
  if (!scanned) return scanned;
  scanned->markup.append(platform::kTinyXmlPadding, '\0');
  // The markup grew by doubling and lives as long as the items are read. The
  // sections are the converted feed itself, which a copy would not make
  // smaller by much.
  std::string& markup = scanned->markup;
  if (markup.capacity() > markup.size() + markup.size() / 4 + 4096) markup.shrink_to_fit();
  return scanned;
}

// False when the markup is not well-formed.
bool ParseMarkup(const std::string& markup, TiXmlDocument& tree) {
  tree.Clear();
  tree.ClearError();
  // Without a tab size TinyXML keeps no row and column for its error
  // messages, which are never shown; that bookkeeping was a tenth of the parse.
  tree.SetTabSize(0);
  tree.Parse(markup.c_str(), nullptr, TIXML_ENCODING_LEGACY);
  return !tree.Error();
}

// The scanned feed and its tree: the skeleton of ItemPieces when the items
// can be read one at a time, else the whole document.
struct FeedTree {
  ScannedMarkup scanned;
  FeedEncoding encoding;
  TiXmlDocument tree;
  std::string skeleton;  // empty when the tree is the whole document
};

// Parses the tree of an already scanned feed; false when it is not well-formed.
bool BuildTree(FeedTree& feed, bool wholeDocument) {
  if (!wholeDocument) {
    const ItemPieces pieces(feed.scanned);
    if (pieces.Usable()) {
      feed.skeleton = pieces.Skeleton();
      if (ParseMarkup(feed.skeleton, feed.tree)) return true;
    }
  }
  feed.skeleton.clear();
  return ParseMarkup(feed.scanned.markup, feed.tree);
}

// The encoding is chosen from a quick look at the declaration; should TinyXML
// read the first node differently, its reading decides and the text is parsed
// again. False when the feed is not XML.
bool ParseFeedTree(const FeedText& text, std::string_view httpCharset, FeedTree& feed) {
  feed.encoding = text.WasWide() ? FeedEncoding{FeedEncodingKind::kUtf8, {}}
                                 : ChooseFeedEncoding(PeekDeclaredEncoding(text.Text()), httpCharset);
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::optional<ScannedMarkup> scanned = ScanFeed(text.Text(), feed.encoding, AmpersandRule::kRepair);
    if (!scanned) return false;
    feed.scanned = std::move(*scanned);
    if (!BuildTree(feed, false)) return false;
    if (text.WasWide()) return true;
    const FeedEncoding actual = EncodingOfTree(feed.tree, httpCharset);
    if (actual == feed.encoding) return true;
    feed.encoding = actual;
  }
  return true;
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
  const char* name =
      layout.format == FeedFormat::kAtom && layout.root->FirstChildElement("item") == nullptr ? "entry" : "item";
  for (const TiXmlElement* item = layout.root->FirstChildElement(name); item != nullptr;
       item = item->NextSiblingElement(name))
    if (!visit(*item)) return;
}

class FeedReader {
 public:
  FeedReader(RssDoc& doc, long long maxItems, std::string_view address)
      : doc_(doc), maxItems_(maxItems), address_(address) {}

  // Items are then read piece by piece; legacyLinks: ampersands were repaired,
  // so each item's legacy link is read again as written.
  void ReadPieces(ItemPieces& pieces, bool legacyLinks) {
    pieces_ = &pieces;
    legacyLinks_ = legacyLinks;
  }
  bool Failed() const { return failed_; }

  // Reads the channel element's values and, for RSS, the items among them.
  void ReadChannel(const TiXmlElement& channel, FeedFormat format) {
    for (const TiXmlElement* child = channel.FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
      const std::string& name = child->ValueStr();
      if (name == "image") {
        for (const TiXmlElement* part = child->FirstChildElement(); part != nullptr; part = part->NextSiblingElement())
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

  // False, without reading the item, when the document is full or the item
  // cannot be read piece by piece (Failed()).
  bool AppendItem(const TiXmlElement& item) {
    if (static_cast<long long>(doc_.items.size()) >= maxItems_) return false;
    if (parseTime_.empty()) parseTime_ = CurrentDisplayTime();
    if (pieces_ == nullptr) {
      doc_.items.push_back(ReadFeedItem(item, FeedItemContext{parseTime_, address_}));
      return true;
    }
    const TiXmlElement* parsed = pieces_->Parse(item);
    if (parsed == nullptr) {
      failed_ = true;
      return false;
    }
    // The item is parsed apart from its ancestors: the base they put in force
    // is passed on.
    FeedItemContext context{parseTime_, address_};
    std::string inherited;
    if (HasXmlBaseInForce(item)) {
      inherited = BaseAtElement(item, address_);
      context.feedAddress = inherited;
      context.baseInherited = true;
    }
    model::RssItem read = ReadFeedItem(*parsed, context);
    if (legacyLinks_) {
      std::string link = pieces_->LegacyLinkOfLastItem();
      read.legacyLink = link != read.link ? std::move(link) : std::string();
    }
    doc_.items.push_back(std::move(read));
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
  ItemPieces* pieces_ = nullptr;
  bool legacyLinks_ = false;
  bool failed_ = false;
};

// Where ampersands were repaired, TinyXML alone read some links differently
// before: the items' legacy links come from a reading of the same text without
// the repair. Its elements are the same, so items pair up in order.
void TakeLegacyLinks(const FeedText& text, const FeedEncoding& encoding, std::vector<model::RssItem>& items,
                     std::size_t first) {
  const std::optional<ScannedMarkup> scanned = ScanFeed(text.Text(), encoding, AmpersandRule::kAsWritten);
  const CdataScope ownSections(nullptr);
  TiXmlDocument legacy;
  if (!scanned || !ParseMarkup(scanned->markup, legacy)) return;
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

// Reads the channel and items of a parsed feed into doc (a scratch document
// whose items are the new ones). False when its items had to be read piece by
// piece and one could not be.
bool ReadFeed(FeedTree& feed, const FeedLayout& layout, const FeedText& text, RssDoc& doc, long long maxItems,
              std::string_view address) {
  FeedReader reader(doc, maxItems, address);
  ItemPieces pieces(feed.scanned);
  if (!feed.skeleton.empty()) reader.ReadPieces(pieces, feed.scanned.repairedAmpersand);
  reader.ReadChannel(*layout.channel, layout.format);
  reader.ApplyFallbacks();
  if (layout.format != FeedFormat::kRss && !reader.Failed()) reader.ReadItems(layout);
  if (!feed.skeleton.empty()) return !reader.Failed() && pieces.RestWellFormed();
  if (feed.scanned.repairedAmpersand) TakeLegacyLinks(text, feed.encoding, doc.items, 0);
  return true;
}

}  // namespace

std::string ParseFeed(std::string_view text, RssDoc& doc, int maxItems, const FeedSource& source) {
  const std::string_view address = source.address.empty() ? std::string_view(doc.address) : source.address;
  if (LooksLikeJson(text)) return ParseJsonFeed(text, doc, maxItems, address, source.contentType);

  const std::string notFeed(model::kResultNotFeed);
  const FeedText feedText(text);
  FeedTree feed;
  if (!ParseFeedTree(feedText, source.httpCharset, feed)) return notFeed;

  // Read into a scratch document, so that a feed found broken while its items
  // are read leaves doc unchanged.
  const long long room = static_cast<long long>(maxItems) - static_cast<long long>(doc.items.size());
  RssDoc read;
  const CdataScope sections(&feed.scanned);
  for (bool retried = false;; retried = true) {
    const std::optional<FeedLayout> layout = FindLayout(feed.tree);
    if (!layout || layout->channel == nullptr || layout->channel->FirstChild() == nullptr) return notFeed;
    read.channel = doc.channel;
    read.items.clear();
    read.items.reserve(
        static_cast<std::size_t>(std::clamp<long long>(room, 0, static_cast<long long>(feed.scanned.items.size()))));
    if (ReadFeed(feed, *layout, feedText, read, room, address)) break;
    // An item TinyXML reads otherwise alone than in its document: the whole
    // document decides.
    if (retried || !BuildTree(feed, true)) return notFeed;
  }
  doc.channel = std::move(read.channel);
  // Taken whole when doc had no items, so that two item arrays never live at once.
  if (doc.items.empty())
    doc.items = std::move(read.items);
  else
    doc.items.insert(doc.items.end(), std::make_move_iterator(read.items.begin()),
                     std::make_move_iterator(read.items.end()));
  return {};
}

}  // namespace lanternix::fetch
