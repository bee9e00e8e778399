// Header preparation and the placeholder scan of the item block; each reads the
// template once, so what is put in is never scanned for placeholders again.
#include "model/newspaper_page.h"

#include <array>
#include <cstdio>

#include "model/html_sanitizer.h"

namespace lanternix::model {
namespace {

constexpr std::string_view kPrefix = "TOLU_RSS_";
// This and the nonce placeholder are filled in the header only. They are not in kWords, so inside
// the item block they stay as plain text.
constexpr std::string_view kTitlePlaceholder = "TOLU_RSS_PAPERTITLE";
constexpr std::string_view kNoncePlaceholder = "TOLU_RSS_NONCE";
// Has to match the end of the template's header byte for byte, with the placeholder still
// unfilled, or the single-item page keeps its channel heading.
constexpr std::string_view kChannelHeading = "<div id='channel'>TOLU_RSS_PAPERTITLE</div>";
// 没有未读信息
constexpr std::string_view kNoUnread =
    "<div id='block'><div id='title'>\xC3\xBB\xD3\xD0\xCE\xB4\xB6\xC1\xD0\xC5\xCF\xA2</div></div>";
// (没有提要)
constexpr std::string_view kNoSummary = "(\xC3\xBB\xD3\xD0\xCC\xE1\xD2\xAA)";

enum class Word { ItemNo, Title, Read, Link, Description, Time, Author, Category };
// The text that follows kPrefix, tried in this order with the first match winning. No entry is the
// beginning of another, so the order is free now; a new word that begins a longer one has to stand
// after it.
constexpr std::array<std::pair<std::string_view, Word>, 8> kWords = {{
    {"ITEMNO", Word::ItemNo},
    {"TITLE", Word::Title},
    {"READ", Word::Read},
    {"LINK", Word::Link},
    {"DESCRIPTION", Word::Description},
    {"TIME", Word::Time},
    {"AUTHOR", Word::Author},
    {"CATEGORY", Word::Category},
}};

// Holds references to the request and the item, so it must not outlive the AppendBlock call it is
// made for.
struct BlockValues {
  const PaperRequest& request;
  const RssItem& item;
  std::uint32_t key;
  std::size_t position;
};

// Escapes each value for the place where its placeholder stands in the template; moving a
// placeholder from text into an attribute, or the other way, may need another escape here.
void AppendValue(std::string& out, Word word, const BlockValues& v) {
  switch (word) {
    case Word::ItemNo:
      out += std::to_string(v.position);
      break;
    case Word::Title:
      out += EscapeHtml(v.item.title);
      break;
    case Word::Read:
      // Writes two whole attributes with their quotes, so the placeholder belongs directly inside
      // a tag, not within an attribute value.
      out += "data-read-key=\"" + std::to_string(v.key) + "\" data-read-link=\"" + EscapeHtml(v.item.link) + '"';
      break;
    case Word::Link:
      out += EscapeUnquotedLink(v.item.link);
      // The leading space ends the unquoted link value and starts a new attribute. Within a quoted
      // value it would become part of the address.
      if (v.request.channelPage) out += " target=_blank";
      break;
    case Word::Description:
      if (v.item.description.empty()) {
        out += kNoSummary;
      } else {
        out += SanitizeHtml(v.item.description);
      }
      break;
    case Word::Time:
      if (v.request.formatTime) out += EscapeHtml(v.request.formatTime(v.item));
      break;
    case Word::Author:
      out += EscapeHtml(v.item.author);
      break;
    case Word::Category:
      out += EscapeHtml(v.item.category);
      break;
  }
}

// Copies the text before each placeholder, then the value. With the title "A<B",
// "xTOLU_RSS_TITLEy" gives "x", "A&lt;B" and, from the last append, "y". `pos` marks the first
// template byte not yet handled.
void AppendBlock(std::string& out, std::string_view block, const BlockValues& values) {
  std::size_t pos = 0;
  for (std::size_t at = block.find(kPrefix); at != std::string_view::npos; at = block.find(kPrefix, pos)) {
    out.append(block.substr(pos, at - pos));
    pos = at + kPrefix.size();
    const std::string_view rest = block.substr(pos);
    bool matched = false;
    for (const auto& [text, word] : kWords) {
      if (!rest.starts_with(text)) continue;
      AppendValue(out, word, values);
      pos += text.size();
      matched = true;
      break;
    }
    // An unknown word keeps its prefix; the word itself is copied with the next stretch of text,
    // since `pos` already stands just behind the prefix.
    if (!matched) out.append(kPrefix);
  }
  out.append(block.substr(pos));
}

// The header's placeholders filled in one pass over the template, so that no
// text put in (a feed's title holding "TOLU_RSS_NONCE", say) is read again.
// `title` is the escaped page title, or nullopt to leave its placeholder.
std::string PrepareHeader(std::string_view header, const PaperRequest& request,
                          const std::optional<std::string>& title) {
  std::string_view text = header;
  if (!request.channelPage) {
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    // The trailing blanks are cut first because the heading is recognised only at the very end of
    // the header.
    if (text.ends_with(kChannelHeading)) text.remove_suffix(kChannelHeading.size());
  }
  constexpr std::string_view kCountLine = "var count = 1;";
  // Only channel pages of styles 7, 8 and 9 get the changed count line; elsewhere the template's
  // own line is copied through.
  const bool secondCount = request.channelPage && request.style >= 7 && request.style <= 9;
  std::string out;
  out.reserve(text.size() + request.nonce.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::string_view rest = text.substr(pos);
    if (rest.starts_with(kNoncePlaceholder)) {
      out += request.nonce;
      pos += kNoncePlaceholder.size();
    } else if (title && rest.starts_with(kTitlePlaceholder)) {
      out += *title;
      pos += kTitlePlaceholder.size();
    } else if (secondCount && rest.starts_with(kCountLine)) {
      out += "var count = 2;";
      pos += kCountLine.size();
    } else {
      out += text[pos++];
    }
  }
  return out;
}

}  // namespace

std::string EscapeUnquotedLink(std::string_view link) {
  if (!IsAllowedUrl(link, false)) return "#";
  std::string out;
  out.reserve(link.size());
  for (char c : link) {
    // Where char is signed, bytes above 0x7F are negative and would pass the test for "up to a
    // space"; the cast lets them through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    // "a b&c" within a link becomes "a%20b&amp;c". "%" is not in the list, so a link that is
    // already percent-encoded is not encoded twice.
    if (byte <= ' ' || c == '"' || c == '\'' || c == '<' || c == '>' || c == '`' || byte == 0x7F) {
      // Room for "%", two hex digits and the closing zero.
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", byte);
      out += hex;
    } else if (c == '&') {
      out += "&amp;";
    } else {
      out += c;
    }
  }
  return out;
}

// Splits the template at the first block start; everything from there to the template's end is
// repeated for each placed row.
std::optional<std::string> BuildPaperText(std::string_view pageTemplate, const PaperRequest& request,
                                          const std::vector<PaperRow>& rows) {
  const std::size_t blockAt = pageTemplate.find(kBlockStart);
  if (blockAt == std::string_view::npos) return std::nullopt;
  const std::string_view block = pageTemplate.substr(blockAt);

  std::string body;
  std::optional<std::string> title;
  if (request.channelPage && !request.pageTitle.empty()) title = EscapeHtml(request.pageTitle);
  int placed = 0;
  // maxItems limits the placed rows, not the rows looked at, while ITEMNO gets the index in
  // `rows`. If row 0 is skipped, the first block on the page carries number 1.
  for (std::size_t i = 0; i < rows.size() && placed < request.maxItems; ++i) {
    const PaperRow& row = rows[i];
    // Items already read are left out of channel pages only; a single-item page shows its item
    // either way.
    if (!row.item || (request.channelPage && row.item->read)) continue;
    ++placed;
    if (!request.channelPage && !title) title = EscapeHtml(row.item->title);
    AppendBlock(body, block, {request, *row.item, row.key, i});
  }
  if (placed == 0) body += kNoUnread;

  // Built after the loop because a single-item page takes its title from the first placed item.
  // With nothing placed there, the title placeholder stays.
  std::string header = PrepareHeader(pageTemplate.substr(0, blockAt), request, title);
  std::string page = std::move(header);
  page += body;
  if (!request.script.empty()) {
    // The same nonce fills the header's placeholders; the two have to agree for the page's content
    // policy to let this script run.
    page += "<script nonce=\"" + request.nonce + "\">";
    page += request.script;
    page += "</script>";
  }
  page += kPageEnd;
  return page;
}

}  // namespace lanternix::model
