// The web news search channel: a channel whose address is a query to the news
// search service's feed interface, so its results arrive like any channel's.
// Texts are code-page bytes. Pure functions.
#pragma once

#include <string>
#include <string_view>

#include "model/channel_info.h"

namespace lanternix::app {

// The public service's host, used while the NewsSearch setting is empty.
inline constexpr const char* kPublicNewsSearchHost = "news.baidu.com";
// The top-level group that holds the search channels (UTF-8).
inline constexpr const char* kNewsSearchGroup = "百度新闻搜索";

// ASCII letters and digits stay, a space becomes "+", every other byte
// "%XX" in upper-case hexadecimal.
std::string EscapeQueryBytes(std::string_view codePageText);

// "http://" host "/ns?word=...&ie=gb2312&cl=2&rn=30&ct=0&tn=newsrss&class=0".
std::string NewsSearchAddress(std::string_view host, std::string_view keyword);

// The channel record: name "搜索：" + keyword, the address, the interval and
// maximum of the settings, everything else at its initial value.
model::ChannelInfo NewsSearchChannel(std::string_view host, std::string_view keyword, std::int32_t ttu,
                                     std::int32_t maxSave);

}  // namespace lanternix::app
