// The reads of the shared ranks that requests make at the same time, carried
// to Redis together: a thread (or a few) takes every read waiting and every
// read it has in progress one step on in one round trip, so requests share
// their round trips and Redis reads many commands per call.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "server/RedisRanks.h"

namespace quindle::server {

class PipelinedReads {
 public:
  // Called once per read, on one of the threads, once it is done (value or
  // error set); keep it short.
  using Done = std::function<void(const RedisRanks::Read&)>;

  PipelinedReads(RedisRanks& ranks, unsigned threads);
  ~PipelinedReads();
  PipelinedReads(const PipelinedReads&) = delete;
  PipelinedReads& operator=(const PipelinedReads&) = delete;

  void start();
  // Ends the reads in progress and waiting, then the threads. A read
  // submitted after it fails at once.
  void stop();
  void submit(RedisRanks::Read read, Done done);

 private:
  struct Job {
    RedisRanks::Read read;
    Done done;
  };
  void run();

  RedisRanks& ranks_;
  const unsigned threadCount_;
  std::mutex mu_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Job>> waiting_;
  bool running_ = false;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quindle::server
