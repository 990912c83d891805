// The writes waiting for the one writer thread. The thread takes whatever
// has arrived as one batch, so writes that come while a batch is being
// committed share the next commit and its sync: the more writers, the
// larger the batches, and the disk's sync rate stops bounding the write rate.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quindle::server {

template <typename Job>
class WriteQueue {
 public:
  // `commit` runs on the writer thread, once per batch of at most maxBatch
  // jobs, and with an empty batch after `idleSeconds` without jobs (for work
  // that waits for a quiet moment).
  using Commit = std::function<void(std::vector<Job>& batch)>;

  WriteQueue(size_t maxBatch, double idleSeconds, Commit commit)
      : maxBatch_(maxBatch), idle_(idleSeconds), commit_(std::move(commit)) {}
  ~WriteQueue() { stop(); }
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  void start() {
    std::lock_guard lock(mu_);
    if (thread_.joinable() || stopping_) return;
    thread_ = std::thread([this] { run(); });
  }

  // False once stop() has begun: the job is left with the caller then.
  bool submit(Job&& job) {
    {
      std::lock_guard lock(mu_);
      if (stopping_ || !thread_.joinable()) return false;
      jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
    return true;
  }

  // Commits every job already submitted, then ends the thread. Idempotent.
  void stop() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
  }

 private:
  void run() {
    std::vector<Job> batch;
    for (;;) {
      {
        std::unique_lock lock(mu_);
        wake_.wait_for(lock, std::chrono::duration<double>(idle_), [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty() && stopping_) return;
        size_t n = std::min(jobs_.size(), maxBatch_);
        for (size_t i = 0; i < n; ++i) {
          batch.push_back(std::move(jobs_.front()));
          jobs_.pop_front();
        }
      }
      commit_(batch);  // empty after a quiet moment
      batch.clear();
    }
  }

  const size_t maxBatch_;
  const double idle_;
  Commit commit_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quindle::server
