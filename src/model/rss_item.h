// One news item of a channel document, with its read state.
//
// A plain value: copying an item copies all its fields. Texts are code-page
// (GB18030) bytes. The order of the first ten fields is also the order of an
// item record in the channel data file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace lanternix::model {

struct RssItem {
  std::string author;
  std::string category;
  std::string description;
  std::string link;      // without leading or trailing white space
  std::string comments;  // address of the comments
  std::string pubDate;   // as the feed wrote it, or the parse time "%Y/%m/%d %H:%M"
  std::string subject;
  std::string title;
  std::int32_t read = 0;      // 0 unread, 1 read
  std::int32_t linkHash = 0;  // LinkHash(link), or 0 when the feed item had no link

  // Set by the feed parser only: the link as earlier versions of the parser
  // read it, when that differs from `link`, so that an item stored under the
  // old link is still known. Never stored in the data file and not part of
  // the item's value (operator== leaves it out).
  std::string legacyLink;

  bool operator==(const RssItem& other) const {
    return author == other.author && category == other.category && description == other.description &&
           link == other.link && comments == other.comments && pubDate == other.pubDate && subject == other.subject &&
           title == other.title && read == other.read && linkHash == other.linkHash;
  }
};

// Hash of a link: each byte taken as a signed 8-bit value, hash = hash * 31 + byte
// in 32-bit two's complement with wrap-around. LinkHash("abc") == 96354.
std::int32_t LinkHash(std::string_view link);

}  // namespace lanternix::model
