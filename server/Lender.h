// Lends a fixed set of connections (or anything else) to one caller at a time;
// the connection pools of the shared services are built on it. Thread-safe.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace quindle::server {

template <typename Item>
class Lender {
 public:
  explicit Lender(std::vector<std::unique_ptr<Item>> items) : items_(std::move(items)) {
    for (auto& i : items_) free_.push_back(i.get());
  }

  // Null when none came free within `wait`.
  Item* take(std::chrono::milliseconds wait) {
    std::unique_lock lock(mu_);
    if (!freed_.wait_for(lock, wait, [&] { return !free_.empty(); })) return nullptr;
    Item* item = free_.back();
    free_.pop_back();
    return item;
  }

  void giveBack(Item* item) {
    {
      std::lock_guard lock(mu_);
      free_.push_back(item);
    }
    freed_.notify_one();
  }

  size_t size() const { return items_.size(); }
  Item& at(size_t i) { return *items_[i]; }

 private:
  std::vector<std::unique_ptr<Item>> items_;
  std::mutex mu_;
  std::condition_variable freed_;
  std::vector<Item*> free_;
};

}  // namespace quindle::server
