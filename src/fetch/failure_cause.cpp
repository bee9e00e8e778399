/*
 * Picks a UTF-8 phrase for the kind of failure and converts it to the code page at one place, the
 * end.
 */
#include "fetch/failure_cause.h"

#include "platform/codepage.h"

namespace lanternix::fetch {

std::string FailureCauseText(const FetchResult& result) {
  const char* cause = nullptr;
  switch (result.failure) {
    case FetchFailure::HttpStatus:
      // Plain ASCII, so it skips the conversion; a status of 0 or less gives an empty string, not
      // "(HTTP 0)".
      return result.status > 0 ? "(HTTP " + std::to_string(result.status) + ")" : std::string();
    case FetchFailure::Timeout:
      cause = "(连接超时)";
      break;
    case FetchFailure::TooSlow:
      cause = "(下载速度太慢)";
      break;
    case FetchFailure::TooLarge:
      cause = "(文件太大)";
      break;
    case FetchFailure::Tls:
      cause = "(证书无效)";
      break;
    case FetchFailure::NameResolution:
      cause = "(无法解析主机名)";
      break;
    case FetchFailure::Connection:
      cause = "(无法连接服务器)";
      break;
    case FetchFailure::None:
    case FetchFailure::Cancelled:
    case FetchFailure::Other:
      // These kinds return early, so cause is still null only for a value the switch does not
      // list.
      return {};
  }
  return platform::Utf8ToCodePage(cause);
}

}  // namespace lanternix::fetch
