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
  // A job given up without a commit: it waited longer than maxWait.
  using Expire = std::function<void(Job& job)>;

  // With `expire`: a job that waited more than `maxWait` seconds (a store
  // that hangs holds the line) is handed to it instead of committed, and
  // past `maxQueued` jobs submit() refuses more, so a write's wait and the
  // line's memory both have a bound.
  WriteQueue(size_t maxBatch, double idleSeconds, Commit commit, Expire expire = {}, double maxWait = 0,
             size_t maxQueued = kDefaultMaxQueued)
      : maxBatch_(maxBatch),
        idle_(idleSeconds),
        commit_(std::move(commit)),
        expire_(std::move(expire)),
        maxWait_(maxWait),
        maxQueued_(maxQueued) {}

  static constexpr size_t kDefaultMaxQueued = 50000;
  ~WriteQueue() { stop(); }
  WriteQueue(const WriteQueue&) = delete;
  WriteQueue& operator=(const WriteQueue&) = delete;

  void start() {
    std::lock_guard lock(mu_);
    if (thread_.joinable() || stopping_) return;
    thread_ = std::thread([this] { run(); });
  }

  // False once stop() has begun, or with the line full: the job is left
  // with the caller then.
  bool submit(Job&& job) {
    {
      std::lock_guard lock(mu_);
      if (stopping_ || !thread_.joinable() || jobs_.size() >= maxQueued_) return false;
      jobs_.push_back({std::move(job), now()});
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
  static double now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  }

  void run() {
    std::vector<Job> batch, expired;
    for (;;) {
      {
        std::unique_lock lock(mu_);
        wake_.wait_for(lock, std::chrono::duration<double>(idle_), [this] { return stopping_ || !jobs_.empty(); });
        if (jobs_.empty() && stopping_) return;
        const double t = now();
        while (!jobs_.empty() && batch.size() < maxBatch_) {
          Queued& q = jobs_.front();
          if (expire_ && maxWait_ > 0 && t - q.at > maxWait_) expired.push_back(std::move(q.job));
          else
            batch.push_back(std::move(q.job));
          jobs_.pop_front();
        }
      }
      for (Job& j : expired) expire_(j);
      expired.clear();
      commit_(batch);  // empty after a quiet moment
      batch.clear();
    }
  }

  struct Queued {
    Job job;
    double at;  // when submitted, on the steady clock
  };

  const size_t maxBatch_;
  const double idle_;
  Commit commit_;
  Expire expire_;
  const double maxWait_;
  const size_t maxQueued_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<Queued> jobs_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace quindle::server
