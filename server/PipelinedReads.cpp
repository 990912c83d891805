// The pipelined reads of the shared ranks.
#include "server/PipelinedReads.h"

namespace quindle::server {
namespace {

// Reads one thread carries at most in one round trip: enough to fill a
// round trip, few enough that none waits long behind the others.
constexpr size_t kMaxInFlight = 256;

}  // namespace

PipelinedReads::PipelinedReads(RedisRanks& ranks, unsigned threads)
    : ranks_(ranks), threadCount_(threads > 0 ? threads : 1) {}

PipelinedReads::~PipelinedReads() { stop(); }

void PipelinedReads::start() {
  std::lock_guard lock(mu_);
  if (running_ || stopping_) return;
  running_ = true;
  for (unsigned i = 0; i < threadCount_; ++i) threads_.emplace_back([this] { run(); });
}

void PipelinedReads::stop() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto& t : threads_) t.join();
  threads_.clear();
  // Never started: nobody else answers what waits.
  std::deque<std::unique_ptr<Job>> left;
  {
    std::lock_guard lock(mu_);
    left.swap(waiting_);
  }
  for (auto& job : left) {
    job->read.done = true;
    job->read.error = std::make_exception_ptr(RanksError("the server is stopping"));
    job->done(job->read);
  }
}

void PipelinedReads::submit(RedisRanks::Read read, Done done) {
  auto job = std::make_unique<Job>(Job{std::move(read), std::move(done)});
  {
    std::lock_guard lock(mu_);
    if (!stopping_) {
      waiting_.push_back(std::move(job));
      wake_.notify_one();
      return;
    }
  }
  job->read.done = true;
  job->read.error = std::make_exception_ptr(RanksError("the server is stopping"));
  job->done(job->read);
}

void PipelinedReads::run() {
  std::vector<std::unique_ptr<Job>> active;
  std::vector<RedisRanks::Read*> reads;
  for (;;) {
    {
      std::unique_lock lock(mu_);
      if (active.empty()) wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
      if (active.empty() && waiting_.empty()) return;  // stopping, and nothing left
      while (!waiting_.empty() && active.size() < kMaxInFlight) {
        active.push_back(std::move(waiting_.front()));
        waiting_.pop_front();
      }
      // Another thread takes what is left while this one waits for Redis.
      if (!waiting_.empty()) wake_.notify_one();
    }
    reads.clear();
    for (auto& job : active) reads.push_back(&job->read);
    ranks_.advance(reads);
    size_t kept = 0;
    for (auto& job : active) {
      if (job->read.done) job->done(job->read);
      else
        active[kept++] = std::move(job);
    }
    active.resize(kept);
  }
}

}  // namespace quindle::server
