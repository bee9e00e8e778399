/*
 * Pins the byte layout of the data file by working on strings in memory. EncodeDataFile is
 * compared with bytes built by hand, and DecodeDataFile is fed whole, older, shortened and
 * malformed input. Text and kNoValue build the expected strings, while TwoItemDocument supplies
 * the document for both the exact layout and the shortening test. Numbers are stored low byte
 * first, and a text is its length followed by its bytes. A change that breaks the exact
 * comparisons here also changes how files already saved are read.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "model/archive_stream.h"
#include "model/data_file.h"

namespace lanternix::model {
namespace {

using namespace std::string_literals;

// Holds for texts of up to 254 bytes only, because a first byte of 255 announces a longer length
// form. "T" becomes 01 54.
std::string Text(const std::string& bytes) { return std::string(1, static_cast<char>(bytes.size())) + bytes; }

// An empty text is a zero length with nothing after it. The s suffix matters: without it the
// literal would end at its zero byte and give an empty string.
const std::string kNoValue = "\x00"s;

// The first item fills most fields, while the second has little more than a link and a negative
// hash, so both set and empty values appear in the layout.
RssDoc TwoItemDocument() {
  RssDoc doc;
  doc.address = "http://a/";
  doc.channel[kChannelTitle] = "T";
  doc.channel[kChannelImageHeight] = "9";
  doc.lastUpdate = {0, 45292.5};
  RssItem first;
  first.author = "au";
  first.description = "d";
  first.link = "http://a/1";
  first.pubDate = "2024/01/02 03:04";
  first.title = "t1";
  first.read = 1;
  first.linkHash = 0x12345678;
  RssItem second;
  second.link = "\xD0\xC2";
  second.linkHash = -2;
  doc.items = {first, second};
  return doc;
}

TEST(DataFileLayoutTest, Version11IsWrittenByteForByte) {
  // 0x1D is 29, the length of the header text, so the header is itself an ordinary length-prefixed
  // text.
  std::string expected = "\x1DTolu Lanternix RssDoc Ver:1.1"s;
  expected += "\x00\x00\x00\x00"s;                  // lastUpdate status
  expected += "\x00\x00\x00\x00\x90\x1d\xe6\x40"s;  // 45292.5 days
  expected += Text("http://a/");
  expected += Text("T");
  // The title is slot 0 and the image height slot 15, with fourteen empty slots between them.
  // Empty slots still take a byte, since position alone tells the reader which value it has.
  for (int slot = 1; slot < 15; ++slot) expected += kNoValue;
  expected += Text("9");
  expected += "\x02\x00\x00\x00"s;  // item count
  // An item is eight texts in fixed order, with the description third, the link fourth and the
  // title last, then the read state and the link hash as four bytes each.
  expected += Text("au") + kNoValue + Text("d") + Text("http://a/1") + kNoValue + Text("2024/01/02 03:04") + kNoValue +
              Text("t1");
  expected +=
      "\x01\x00\x00\x00"s
      "\x78\x56\x34\x12"s;
  expected += kNoValue + kNoValue + kNoValue + Text("\xD0\xC2") + kNoValue + kNoValue + kNoValue + kNoValue;
  // The hash is signed: -2 is stored as FE FF FF FF.
  expected +=
      "\x00\x00\x00\x00"s
      "\xFE\xFF\xFF\xFF"s;

  EXPECT_EQ(EncodeDataFile(TwoItemDocument()), expected);
}

TEST(DataFileLayoutTest, Version10ReadsWithoutDateAndIsRewrittenAs11) {
  // In a 1.0 file the address follows the header directly, without the twelve bytes of status and
  // date that 1.1 puts between them.
  std::string file = "\x1DTolu Lanternix RssDoc Ver:1.0"s + Text("http://a/");
  file += Text("T");
  for (int slot = 1; slot < 16; ++slot) file += kNoValue;
  file += "\x01\x00\x00\x00"s;
  file += kNoValue + kNoValue + kNoValue + Text("http://a/1") + kNoValue + kNoValue + kNoValue + Text("t1") +
          "\x01\x00\x00\x00"s
          "\x05\x00\x00\x00"s;

  RssDoc doc;
  doc.lastUpdate = {0, 7.0};  // a 1.0 file carries no date: this one stays
  ASSERT_EQ(DecodeDataFile(file, doc), "");
  EXPECT_EQ(doc.version, "1.0");
  EXPECT_EQ(doc.address, "http://a/");
  EXPECT_EQ(doc.channel[kChannelTitle], "T");
  EXPECT_EQ(doc.lastUpdate, (UpdateTime{0, 7.0}));
  ASSERT_EQ(doc.TotalCount(), 1);
  EXPECT_EQ(doc.items[0].title, "t1");
  EXPECT_EQ(doc.items[0].read, 1);
  EXPECT_EQ(doc.items[0].linkHash, 5);

  doc.SetLastUpdate({0, 45292.5});
  const std::string rewritten = EncodeDataFile(doc);
  // 42 bytes are 1 for the length, 29 for the header text, 4 for the status and 8 for the date.
  EXPECT_EQ(rewritten.substr(0, 42),
            "\x1DTolu Lanternix RssDoc Ver:1.1"s
            "\x00\x00\x00\x00"s
            "\x00\x00\x00\x00\x90\x1d\xe6\x40"s);
  RssDoc again;
  ASSERT_EQ(DecodeDataFile(rewritten, again), "");
  EXPECT_EQ(again.version, "1.1");
  EXPECT_EQ(again.items, doc.items);
}

// Lengths up to 254 take one byte, up to 65533 FF and two bytes, and beyond that three FF and four
// bytes. 65534 cannot use the middle form, as FF FE FF would read as the wide-text marker. 70000
// is 0x11170, hence 70 11 01 00.
TEST(DataFileLayoutTest, LengthPrefixesGrowAt255And65534) {
  const struct {
    std::size_t length;
    std::string prefix;
  } cases[] = {
      {0, "\x00"s},
      {254, "\xFE"s},
      {255, "\xFF\xFF\x00"s},
      {65533, "\xFF\xFD\xFF"s},
      {65534, "\xFF\xFF\xFF\xFE\xFF\x00\x00"s},
      {65535, "\xFF\xFF\xFF\xFF\xFF\x00\x00"s},
      {70000, "\xFF\xFF\xFF\x70\x11\x01\x00"s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    const std::string text(c.length, 'x');
    ArchiveWriter out;
    out.WriteText(text);
    EXPECT_EQ(out.bytes(), c.prefix + text);

    // The same length also goes through a whole document, so the reader is held to the same limits
    // as the writer.
    RssDoc doc;
    doc.address = "http://a/";
    doc.channel[kChannelDescription] = text;
    RssDoc back;
    ASSERT_EQ(DecodeDataFile(EncodeDataFile(doc), back), "");
    EXPECT_EQ(back.channel[kChannelDescription], text);
  }
}

// A maximum of 2 for three items drops the oldest, "0". Zero and negative maximums write no items,
// and INT_MAX must not upset the arithmetic. The limit applies to the bytes only, so the document
// keeps its three items.
TEST(DataFileLayoutTest, WritesAtMostTheLastMaxItemsItems) {
  const struct {
    std::int32_t maxItems;
    std::vector<std::string> kept;
  } cases[] = {
      {0, {}}, {-5, {}}, {2, {"1", "2"}}, {3, {"0", "1", "2"}}, {INT_MAX, {"0", "1", "2"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.maxItems);
    RssDoc doc;
    doc.address = "http://a/";
    doc.SetMaxItems(c.maxItems);
    for (const char* link : {"0", "1", "2"}) {
      RssItem item;
      item.link = link;
      doc.items.push_back(item);
    }
    RssDoc back;
    ASSERT_EQ(DecodeDataFile(EncodeDataFile(doc), back), "");
    std::vector<std::string> links;
    for (const auto& item : back.items) links.push_back(item.link);
    EXPECT_EQ(links, c.kept);
    EXPECT_EQ(doc.TotalCount(), 3);
  }
}

TEST(DataFileLayoutTest, EveryShortenedFileReadsAsFailureAndKeepsWhatWasRead) {
  const std::string whole = EncodeDataFile(TwoItemDocument());
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    RssDoc doc;
    EXPECT_EQ(DecodeDataFile(std::string_view(whole).substr(0, size), doc), kResultReadFailed);
  }
  RssDoc partial;
  // The cut falls after 42 bytes of header and date, 10 of address and 2 of title. Decoding fails
  // at the next slot, yet the values already read stay in the document.
  DecodeDataFile(std::string_view(whole).substr(0, 42 + 10 + 2), partial);  // address and title
  EXPECT_EQ(partial.address, "http://a/");
  EXPECT_EQ(partial.channel[kChannelTitle], "T");
}

TEST(DataFileLayoutTest, HostileLengthsAndHeadersFailWithoutReadingFurther) {
  std::string head = "\x1DTolu Lanternix RssDoc Ver:1.0"s + Text("http://a/");
  std::string values;
  for (int slot = 0; slot < 16; ++slot) values += kNoValue;
  // The 16-bit case claims 0x1000, or 4096, bytes where three follow. Its "abc" is a separate
  // literal because a hex escape would otherwise swallow those letters as further digits.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty file", ""},
      {"unknown header", Text("Tolu Lanternix RssDoc Ver:2.0") + Text("http://a/")},
      {"header of another format", "<?xml version=\"1.0\"?><rss/>"},
      {"item count far beyond the file", head + values + "\xFF\xFF\xFF\xFF"s},
      {"item count one beyond the records", head + values + "\x01\x00\x00\x00"s},
      {"32-bit text length beyond the file", head + "\xFF\xFF\xFF\xFF\xFF\xFF\xFF"s},
      {"16-bit text length beyond the file", head + "\xFF\x00\x10"s + "abc"},
      {"wide-text marker", head + "\xFF\xFE\xFF\x01"s + "a"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RssDoc doc;
    EXPECT_EQ(DecodeDataFile(c.bytes, doc), kResultReadFailed);
    EXPECT_TRUE(doc.items.empty());
  }
}

}  // namespace
}  // namespace lanternix::model
