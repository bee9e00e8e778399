// The way from the worker threads to the update sink, which can be closed once
// the sink's owner is going away: calls made after Close do nothing, and Close
// waits for the calls in progress. Calls of several workers run at once (no
// worker waits for another's report to be handled), so the sink must take
// concurrent calls, as both of ours do. Close must not be called on the thread
// that serves the sink's blocking calls (the pool's stopping thread does it).
#pragma once

#include <condition_variable>
#include <mutex>
#include <utility>

#include "fetch/update_sink.h"

namespace lanternix::fetch {

class SinkGate {
 public:
  explicit SinkGate(UpdateSink& sink) : sink_(&sink) {}

  template <typename Function>
  void Call(Function&& call) {
    UpdateSink* sink = nullptr;
    {
      std::lock_guard<std::mutex> hold(lock_);
      if (!sink_) return;
      sink = sink_;
      ++calling_;
    }
    struct Leave {
      SinkGate& gate;
      ~Leave() {
        std::lock_guard<std::mutex> hold(gate.lock_);
        if (--gate.calling_ == 0) gate.idle_.notify_all();
      }
    } leave{*this};
    std::forward<Function>(call)(*sink);
  }

  void Close() {
    std::unique_lock<std::mutex> hold(lock_);
    sink_ = nullptr;
    idle_.wait(hold, [&] { return calling_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable idle_;
  UpdateSink* sink_;
  int calling_ = 0;  // calls in progress
};

}  // namespace lanternix::fetch
