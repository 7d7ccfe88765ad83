#include "engine/run/Thread.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace engine {

TThread::TThread(bool createSuspended) {
  if (!createSuspended) {
    Start();
  }
}

TThread::~TThread() {
  if (thread_.joinable() && !finished_) {
    // A derived destructor forgot StopAndWait: Execute may still be using the object.
    std::fputs("TThread destroyed while its thread runs\n", stderr);
    std::abort();
  }
  if (thread_.joinable()) {
    thread_.join();
  }
}

void TThread::Start() {
  if (!started_.exchange(true)) {
    thread_ = std::thread(&TThread::Run, this);
  }
}

void TThread::Run() {
  Execute();
  finished_ = true;
}

void TThread::WaitFor() {
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

void TThread::StopAndWait() {
  Terminate();
  WaitFor();
}

}  // namespace engine
