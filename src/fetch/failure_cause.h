// The cause of a failed download in the words of the update message: the
// message "更新频道"%s"失败！请查看网络连接稍后再试。" is right for a network
// failure but says nothing of a missing page or a bad certificate, so the
// cause follows it in brackets: "(HTTP 404)", "(连接超时)", "(证书无效)".
// Code-page text; empty when there is no cause to name. Pure.
#pragma once

#include <string>

#include "fetch/http_fetcher.h"

namespace lanternix::fetch {

std::string FailureCauseText(const FetchResult& result);

}  // namespace lanternix::fetch
