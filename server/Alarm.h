// Tasks run at a later moment on one thread of their own: for answers that
// must come within a bound whatever the work they wait for is doing (the
// health check, while the store hangs). Thread-safe; the destructor drops
// what has not run.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace quindle::server {

class Alarm {
 public:
  using Clock = std::chrono::steady_clock;

  Alarm() : thread_([this] { run(); }) {}
  ~Alarm() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }
  Alarm(const Alarm&) = delete;
  Alarm& operator=(const Alarm&) = delete;

  // Keep `task` short: the tasks after it wait for it.
  void after(std::chrono::milliseconds delay, std::function<void()> task) {
    {
      std::lock_guard lock(mu_);
      tasks_.emplace(Clock::now() + delay, std::move(task));
    }
    wake_.notify_all();
  }

 private:
  void run() {
    std::unique_lock lock(mu_);
    while (!stopping_) {
      if (tasks_.empty()) {
        wake_.wait(lock);
        continue;
      }
      auto first = tasks_.begin();
      if (Clock::now() < first->first) {
        wake_.wait_until(lock, first->first);
        continue;
      }
      std::function<void()> task = std::move(first->second);
      tasks_.erase(first);
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mu_;
  std::condition_variable wake_;
  std::multimap<Clock::time_point, std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;  // last: it starts once the rest is built
};

}  // namespace quindle::server
