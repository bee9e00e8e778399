// Reading a feed's items one at a time rather than as one TinyXML tree.
//
// A tree of the whole feed costs several times the feed's size and is freed
// node by node afterwards. Instead the channel is parsed as a skeleton in
// which every item (an "item" or "entry" element that the markup scan found
// at the second or third level) is an empty placeholder, and each item is
// parsed from its place in the markup when the reader meets its placeholder.
// TinyXML parses an item exactly as it would inside the whole document, and
// an item must end where the scan found its end, so the reading is the same;
// where it is not (a feed TinyXML reads differently), the caller parses the
// whole feed instead.
#pragma once

#include <tinyxml.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fetch/feed_markup_scan.h"

namespace lanternix::fetch {

class ItemPieces {
 public:
  // scanned's markup ends in TinyXML's zero padding and outlives this object.
  explicit ItemPieces(const ScannedMarkup& scanned);

  // True when every item ends, so that reading piece by piece is possible.
  bool Usable() const;

  // The markup with each item replaced by its placeholder, zero-padded.
  std::string Skeleton() const;

  // The item a placeholder stands for, parsed; nullptr when the element is no
  // placeholder or the item is not well-formed. Valid until the next call.
  const TiXmlElement* Parse(const TiXmlElement& placeholder);

  // True when the items never asked for are well-formed too.
  bool RestWellFormed();

  // The link of the item parsed last as TinyXML alone, without the
  // ampersand repair, reads it (LegacyItemLink).
  std::string LegacyLinkOfLastItem() const;

 private:
  bool ParseSpan(std::size_t index);

  const ScannedMarkup& scanned_;
  std::vector<bool> parsed_;
  TiXmlDocument holder_;  // the parent of the item parsed last, for TinyXML's errors
  std::size_t last_ = 0;
};

}  // namespace lanternix::fetch
