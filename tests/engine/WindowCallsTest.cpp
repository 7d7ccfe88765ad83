// The calls a run hands to the window: in order, behind what the window queued while it was being
// built, and never piling up without end when the window is slow.

#include "engine/run/WindowCalls.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "engine/run/EventLoopUiThread.h"

namespace {

using namespace std::chrono_literals;

TEST(WindowCalls, ARunThatStartsWhileTheWindowIsBuiltComesAfterTheWindowsOwnCalls) {
  engine::EventLoopUiThread ui;
  engine::WindowCalls calls(ui);
  std::vector<std::string> order;  // written on this (the window's) thread only
  std::atomic<bool> begun = false;
  std::atomic<bool> done = false;
  std::jthread run([&] {
    calls.Begin();
    calls.Post([&] { order.push_back("run 1"); });
    begun = true;
    calls.Post([&] { order.push_back("run 2"); });
    calls.Sync([&] { order.push_back("run waits"); });
    calls.Post([&] { order.push_back("run 3"); });
    calls.Drain();
    done = true;
  });
  while (!begun) {
    std::this_thread::yield();
  }
  // The window goes on building itself after the run began, and queues calls of its own.
  ui.Queue([&] { order.push_back("window"); });
  ui.ProcessUntil([&] { return done.load(); });
  EXPECT_EQ(order, (std::vector<std::string>{"window", "run 1", "run 2", "run waits", "run 3"}));
}

TEST(WindowCalls, CallsFromSeveralThreadsKeepTheirOrderAndStayBoundedWhileTheWindowLags) {
  engine::EventLoopUiThread ui;
  engine::WindowCalls calls(ui);
  constexpr int kThreads = 2;
  constexpr int kCalls = 3000;
  std::atomic<int> handed = 0;
  int ran = 0;
  int mostWaiting = 0;
  std::vector<std::vector<int>> seen(kThreads);
  std::atomic<int> finished = 0;
  {
    std::vector<std::jthread> threads;
    threads.emplace_back([&] { calls.Begin(); });
    threads.back().join();
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&, t] {
        for (int i = 0; i < kCalls; ++i) {
          ++handed;
          auto call = [&, t, i] {
            ++ran;
            mostWaiting = std::max(mostWaiting, handed.load() - ran);
            seen[static_cast<std::size_t>(t)].push_back(i);
          };
          if (i % 500 == 499) {
            calls.Sync(call);
          } else {
            calls.Post(call);
          }
        }
        ++finished;
      });
    }
    std::this_thread::sleep_for(50ms);  // a window that is busy elsewhere
    // Each thread's last call waits for the window, so all its calls ran by then.
    ui.ProcessUntil([&] { return finished.load() == kThreads; });
  }
  std::vector<int> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) {
    expected[static_cast<std::size_t>(i)] = i;
  }
  for (const auto& calls_of_thread : seen) {
    EXPECT_EQ(calls_of_thread, expected);
  }
  EXPECT_LE(mostWaiting, 256 + kThreads);
}

}  // namespace
