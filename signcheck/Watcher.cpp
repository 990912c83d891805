#include "signcheck/Watcher.h"

#include <chrono>
#include <exception>

namespace signcheck {

Watcher::Watcher(std::unique_ptr<HandTracker> tracker) : tracker_(std::move(tracker)) {
    worker_ = std::thread([this] { run(); });
}

Watcher::~Watcher() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    worker_.join();
}

uint64_t Watcher::submit(const uint8_t* rgb, int w, int h) {
    if (!rgb || w <= 0 || h <= 0 || w > 8192 || h > 8192) return 0;
    std::lock_guard lock(mutex_);
    pending_.assign(rgb, rgb + size_t(w) * size_t(h) * 3);
    pendingW_ = w;
    pendingH_ = h;
    pendingFrame_ = ++submitted_;
    changed_.notify_all();
    return pendingFrame_;
}

Sighting Watcher::latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

bool Watcher::waitFor(uint64_t frame, int timeoutMs) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return latest_.frame >= frame; });
}

void Watcher::reset() {
    std::lock_guard lock(mutex_);
    resetWanted_ = true;
    latest_.hand.reset();
}

void Watcher::run() {
    std::vector<uint8_t> frame;
    for (;;) {
        int w, h;
        uint64_t number;
        bool resetNow;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || pendingFrame_ != 0; });
            if (stop_) return;
            frame.swap(pending_);
            w = pendingW_;
            h = pendingH_;
            number = pendingFrame_;
            pendingFrame_ = 0;
            resetNow = resetWanted_;
            resetWanted_ = false;
        }
        std::optional<Hand> hand;
        std::string failure;
        // The networks' library throws on what it cannot do; the thread carries on with the next
        // frame (the tracker starts afresh), and the screen is told.
        try {
            if (resetNow) tracker_->reset();
            hand = tracker_->track(frame.data(), w, h);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unknown error";
        }
        if (!failure.empty()) {
            try {
                tracker_->reset();
            } catch (...) {}
        }
        // The picture is not kept past its look.
        std::fill(frame.begin(), frame.end(), uint8_t(0));
        {
            std::lock_guard lock(mutex_);
            latest_ = {std::move(hand), number, std::move(failure)};
        }
        changed_.notify_all();
    }
}

}  // namespace signcheck
