/*
 * Turns blocked signals into calls of a registered function: the constructor blocks them and
 * starts a thread that waits in sigwait, and Stop records the request and runs the function under
 * the mutex.
 */
#include "platform/StopOnSignals.h"

#include <pthread.h>

namespace platform {

StopOnSignals::StopOnSignals() {
  sigemptyset(&signals_);
  sigaddset(&signals_, SIGINT);
  sigaddset(&signals_, SIGTERM);
  sigaddset(&signals_, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &previousPipe_);
  waiter_ = std::thread([this] {
    for (;;) {
      int signal = 0;
      if (sigwait(&signals_, &signal) != 0 || ending_) {
        return;
      }
      Stop();
    }
  });
}

StopOnSignals::~StopOnSignals() {
  // Set before the signal is sent, so that the woken waiter returns instead of treating it as a
  // stop.
  ending_ = true;
  pthread_kill(waiter_.native_handle(), SIGTERM);  // wakes the waiter, which sees the end
  waiter_.join();
  sigaction(SIGPIPE, &previousPipe_, nullptr);
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void StopOnSignals::OnStop(std::function<void()> stop) {
  const std::lock_guard lock(mutex_);
  stop_ = std::move(stop);
  if (requested_ && stop_) {
    stop_();
  }
}

void StopOnSignals::RequestStop() {
  Stop();
}

void StopOnSignals::Stop() {
  const std::lock_guard lock(mutex_);
  requested_ = true;
  if (stop_) {
    // Runs with mutex_ held, so the function must not call OnStop or RequestStop itself.
    stop_();
  }
}

}  // namespace platform
