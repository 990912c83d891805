// Timers, tweens and frame callbacks on the engine's one clock. Everything runs on the main
// thread from update(), which the frame loop calls once per frame. A cancelled task never fires
// again, also when it is cancelled from inside another task of the same frame.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace eng {

class Object;
class VirtualClock;

using TaskId = uint64_t;

struct TweenTo {
    std::optional<float> alpha, x, y;
};

class Scheduler {
public:
    // `settable` (may be null) is set to each timer's own due time while it fires, so that a
    // timer under the virtual clock sees exactly its due time.
    explicit Scheduler(VirtualClock* settable = nullptr) : settable_(settable) {}

    // Fires every `periodMs`, the first time `periodMs` after now; `times` 0 means until cancelled.
    TaskId every(double nowMs, double periodMs, std::function<void()> fn, int times = 0);
    TaskId after(double nowMs, double delayMs, std::function<void()> fn) {
        return every(nowMs, delayMs, std::move(fn), 1);
    }
    // Called on every frame with the milliseconds since the previous frame.
    TaskId onFrame(std::function<void(double dtMs)> fn);
    // Called `hz` times per second of clock time, counted from now, whatever the frame rate:
    // on a frame that covers several steps it is called once per step.
    TaskId onStep(double nowMs, double hz, std::function<void()> fn);
    // Moves the object's opacity and/or position linearly from their values when the delay has
    // passed to the targets, then calls onDone. Dies silently with the object.
    TaskId tween(double nowMs, Object* target, TweenTo to, double durationMs, double delayMs = 0,
                 std::function<void()> onDone = {});

    void cancel(TaskId id);
    bool active(TaskId id) const;

    // Runs everything due at `nowMs`: timers in order of due time, then tweens, then frame and
    // step callbacks.
    void update(double nowMs, double dtMs);
    size_t size() const { return tasks_.size(); }
    // Called after each callback that update() runs (the engine applies scene requests there).
    std::function<void()> afterEach;

private:
    enum class Type { Timer, Frame, Step, Tween };
    struct Task {
        TaskId id = 0;
        Type type = Type::Timer;
        double due = 0, period = 0;
        int remaining = 0;  // timers: 0 = forever
        std::function<void()> fn;
        std::function<void(double)> frameFn;
        // steps
        double origin = 0, hz = 0;
        uint64_t stepsDone = 0;
        // tweens
        std::weak_ptr<void> life;
        Object* target = nullptr;
        TweenTo to;
        double start = 0, duration = 0;
        bool begun = false;
        float fromAlpha = 0, fromX = 0, fromY = 0;
        bool dead = false;
    };
    Task* find(TaskId id);
    TaskId push(Task t);
    std::vector<std::unique_ptr<Task>> tasks_;
    TaskId next_ = 1;
    VirtualClock* settable_;
};

// Owns tasks: cancels every one it holds when cleared or destroyed. A scene's tasks live in one.
class Tasks {
public:
    explicit Tasks(Scheduler& s) : s_(s) {}
    ~Tasks() { cancelAll(); }
    TaskId hold(TaskId id) {
        ids_.push_back(id);
        return id;
    }
    void cancel(TaskId& id) {
        if (id) s_.cancel(id);
        id = 0;
    }
    void cancelAll();
    Scheduler& scheduler() { return s_; }

private:
    Scheduler& s_;
    std::vector<TaskId> ids_;
};

}  // namespace eng
