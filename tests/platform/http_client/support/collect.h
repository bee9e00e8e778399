// Runs one request and keeps everything the callbacks saw.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/http_client.h"

namespace lanternix::testing {

struct Collected {
  platform::HttpResult result;
  std::string body;
  // Kept apart from body, where the borders between pieces are lost.
  std::vector<std::size_t> pieceSizes;
  std::vector<long> answerStatuses;
};

// Both callbacks return true, so a request is never refused from here; tests of refusal call
// PerformHttpGet with callbacks of their own. The callbacks write into the local result by
// reference, which is complete once the call returns.
inline Collected CollectGet(const platform::HttpRequest& request) {
  Collected collected;
  platform::HttpCallbacks callbacks;
  callbacks.onAnswer = [&](const platform::HttpAnswer& answer) {
    collected.answerStatuses.push_back(answer.status);
    return true;
  };
  callbacks.onBody = [&](std::string_view piece) {
    collected.body.append(piece);
    collected.pieceSizes.push_back(piece.size());
    return true;
  };
  collected.result = platform::PerformHttpGet(request, callbacks);
  return collected;
}

inline platform::HttpRequest RequestFor(const std::string& url) {
  platform::HttpRequest request;
  request.url = url;
  return request;
}

}  // namespace lanternix::testing
