// A few worker threads for the mesh and the renderer: work is split into ranges and the caller
// waits until all of them are done. One caller at a time.
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace hand {

class ThreadPool {
public:
    // threads: how many run the work, the caller's own included (1: everything on the caller).
    explicit ThreadPool(int threads);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    int threads() const { return int(workers_.size()) + 1; }
    // Calls fn(i) for every i in [0, count), spread over the threads; returns when all are done.
    void forEach(int count, const std::function<void(int)>& fn);

private:
    void work();
    void run(const std::function<void(int)>& fn, int count);
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    const std::function<void(int)>* job_ = nullptr;
    int count_ = 0, busy_ = 0;
    std::atomic<int> next_{0};  // the next item to take
    unsigned generation_ = 0;
    bool stop_ = false;
};

}  // namespace hand
