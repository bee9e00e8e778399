/*
 * Builds a news search as an ordinary channel record whose link is the query address, with the
 * keyword escaped byte by byte in the code page that the address declares.
 */
#include "app/news_search.h"

#include "model/url_escape.h"
#include "platform/codepage.h"

namespace lanternix::app {

std::string EscapeQueryBytes(std::string_view text) {
  std::string out;
  model::AppendEscapedBytes(text, out);
  return out;
}

std::string NewsSearchAddress(std::string_view host, std::string_view keyword) {
  std::string address = "http://";
  address += host.empty() ? std::string_view(kPublicNewsSearchHost) : host;
  address += "/ns?word=" + EscapeQueryBytes(keyword) + "&ie=gb2312&cl=2&rn=30&ct=0&tn=newsrss&class=0";
  return address;
}

model::ChannelInfo NewsSearchChannel(std::string_view host, std::string_view keyword, std::int32_t ttu,
                                     std::int32_t maxSave) {
  model::ChannelInfo channel;
  // Only the prefix is converted, since the literal is UTF-8 while the keyword is already in the
  // code page.
  channel.name = platform::Utf8ToCodePage("搜索：") + std::string(keyword);
  channel.link = NewsSearchAddress(host, keyword);
  channel.TTU = ttu;
  channel.MaxNewsNum = maxSave;
  return channel;
}

}  // namespace lanternix::app
