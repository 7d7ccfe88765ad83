#include "headless/StopOnSignals.h"

#include <pthread.h>

namespace headless {

StopOnSignals::StopOnSignals(std::function<void()> stop) : stop_(std::move(stop)) {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  waiter_ = std::thread([this] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0 || ending_) {
        return;
      }
      received_ = true;
      stop_();
    }
  });
}

StopOnSignals::~StopOnSignals() {
  ending_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes the waiter, which sees the end
  waiter_.join();
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace headless
