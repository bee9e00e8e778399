#include "app/news_search.h"

#include "platform/codepage.h"

namespace lanternix::app {

std::string EscapeQueryBytes(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')) {
      out += c;
    } else if (byte == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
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
  channel.name = platform::Utf8ToCodePage("搜索：") + std::string(keyword);
  channel.link = NewsSearchAddress(host, keyword);
  channel.TTU = ttu;
  channel.MaxNewsNum = maxSave;
  return channel;
}

}  // namespace lanternix::app
