// The way from the worker threads to the update sink, which can be closed once
// the sink's owner is going away: calls made after Close do nothing, and Close
// waits for a call in progress. Close must not be called on the thread that
// serves the sink's blocking calls (the pool's stopping thread does it).
#pragma once

#include <mutex>
#include <utility>

#include "fetch/update_sink.h"

namespace lanternix::fetch {

class SinkGate {
 public:
  explicit SinkGate(UpdateSink& sink) : sink_(&sink) {}

  template <typename Function>
  void Call(Function&& call) {
    std::lock_guard<std::mutex> hold(lock_);
    if (sink_) std::forward<Function>(call)(*sink_);
  }

  void Close() {
    std::lock_guard<std::mutex> hold(lock_);
    sink_ = nullptr;
  }

 private:
  std::mutex lock_;
  UpdateSink* sink_;
};

}  // namespace lanternix::fetch
