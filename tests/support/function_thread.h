// A thread whose run is a function given by the test; the function gets the
// thread, to look at Terminated() and to synchronise steps.
#pragma once

#include <functional>
#include <utility>

#include "platform/thread.h"

namespace mirelo::testing {

class FunctionThread : public TThread {
 public:
  using Body = std::function<void(FunctionThread&)>;
  explicit FunctionThread(Body body, std::function<void()> on_stop_request = nullptr)
      : body_(std::move(body)), on_stop_request_(std::move(on_stop_request)) {}
  ~FunctionThread() override { StopRunForDestruction(); }

  using TThread::Synchronize;

 protected:
  void Execute() override { body_(*this); }
  void TerminationRequested() override {
    if (on_stop_request_) on_stop_request_();
  }

 private:
  Body body_;
  std::function<void()> on_stop_request_;
};

}  // namespace mirelo::testing
