/*
 * Runs Execute on a std::thread at most once; finished_ is set before AfterFinish, so waiters it
 * wakes already see the end.
 */
#include "engine/run/Thread.h"

#include <exception>
#include "engine/formats/Fatal.h"

namespace engine {

TThread::TThread(ThreadStart start) {
  if (start == ThreadStart::Now) {
    Start();
  }
}

TThread::~TThread() {
  if (thread_.joinable() && !finished_) {
    // A derived destructor forgot StopAndWait: Execute may still be using the object.
    Fatal("TThread destroyed while its thread runs");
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
  AfterFinish();
}

void TThread::WaitFor() {
  // A thread cannot join itself, so a call from Execute returns at once.
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) {
    thread_.join();
  }
}

void TThread::StopAndWait() {
  Terminate();
  WaitFor();
}

}  // namespace engine
