// The hand tracker on a thread of its own, so a frame of the screen never waits for the
// networks: the screen hands over the newest camera frame and reads the newest result. A frame
// that arrives while the worker is busy replaces the one still waiting; older frames are
// dropped, never queued, and no frame is kept once it has been looked at.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "signcheck/HandTracker.h"

namespace signcheck {

struct Sighting {
    std::optional<Hand> hand;  // nothing: no hand in that frame
    uint64_t frame = 0;        // the number submit() returned for the frame it was read from
    // Why the frame could not be looked at (the networks failed on it: a bad frame, no memory);
    // empty when it was. The next frame is looked at afresh.
    std::string failure;
};

class Watcher {
public:
    explicit Watcher(std::unique_ptr<HandTracker> tracker);
    ~Watcher();
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // Copies the frame (packed 8-bit RGB) for the worker and returns at once with its number
    // (from 1). Bad sizes are refused with 0.
    uint64_t submit(const uint8_t* rgb, int w, int h);
    // The result of the newest frame looked at so far (frame 0: none yet).
    Sighting latest() const;
    // Blocks until the frame numbered `frame` or a later one has been looked at, or until the
    // timeout; true if it has been. For tests and tools, never the screen's frame.
    bool waitFor(uint64_t frame, int timeoutMs) const;
    // Forgets the hand (the next frame looks for it afresh) and the last result.
    void reset();

private:
    void run();

    std::unique_ptr<HandTracker> tracker_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<uint8_t> pending_;
    int pendingW_ = 0, pendingH_ = 0;
    uint64_t pendingFrame_ = 0, submitted_ = 0;
    bool resetWanted_ = false, stop_ = false;
    Sighting latest_;
    std::thread worker_;
};

}  // namespace signcheck
