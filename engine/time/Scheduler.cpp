#include "engine/time/Scheduler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Clock.h"
#include "engine/display/Object.h"

namespace eng {

TaskId Scheduler::push(Task t) {
    t.id = next_++;
    tasks_.push_back(std::make_unique<Task>(std::move(t)));
    return tasks_.back()->id;
}

Scheduler::Task* Scheduler::find(TaskId id) {
    for (auto& t : tasks_)
        if (t->id == id && !t->dead) return t.get();
    return nullptr;
}

TaskId Scheduler::every(double nowMs, double periodMs, std::function<void()> fn, int times) {
    Task t;
    t.type = Type::Timer;
    t.period = std::max(periodMs, 0.0);
    t.due = nowMs + t.period;
    t.remaining = times;
    t.fn = std::move(fn);
    return push(std::move(t));
}

TaskId Scheduler::onFrame(std::function<void(double)> fn) {
    Task t;
    t.type = Type::Frame;
    t.frameFn = std::move(fn);
    return push(std::move(t));
}

TaskId Scheduler::onStep(double nowMs, double hz, std::function<void()> fn) {
    Task t;
    t.type = Type::Step;
    t.origin = nowMs;
    t.hz = hz;
    t.fn = std::move(fn);
    return push(std::move(t));
}

TaskId Scheduler::tween(double nowMs, Object* target, TweenTo to, double durationMs, double delayMs,
                        std::function<void()> onDone) {
    Task t;
    t.type = Type::Tween;
    t.target = target;
    t.life = target ? target->lifeToken() : std::weak_ptr<void>();
    t.to = to;
    t.start = nowMs + std::max(delayMs, 0.0);
    t.duration = std::max(durationMs, 0.0);
    t.fn = std::move(onDone);
    return push(std::move(t));
}

void Scheduler::cancel(TaskId id) {
    if (Task* t = find(id)) t->dead = true;
}

bool Scheduler::active(TaskId id) const {
    for (auto& t : tasks_)
        if (t->id == id) return !t->dead;
    return false;
}

void Scheduler::update(double nowMs, double dtMs) {
    constexpr double kEps = 1e-6;
    // Timers, in order of their due times; one that comes due again within this frame fires again.
    for (;;) {
        Task* next = nullptr;
        for (auto& t : tasks_)
            if (!t->dead && t->type == Type::Timer && t->due <= nowMs + kEps && (!next || t->due < next->due))
                next = t.get();
        if (!next) break;
        double due = next->due;
        if (next->remaining == 1) next->dead = true;
        else {
            if (next->remaining > 1) --next->remaining;
            next->due += next->period > 0 ? next->period : 1e9;
        }
        auto fn = next->fn;  // the task may be cancelled (and its function with it) while it runs
        if (settable_) settable_->set(due);
        fn();
        if (afterEach) afterEach();
    }
    if (settable_) settable_->set(nowMs);

    // Tasks added while these run start on the next frame.
    size_t n = tasks_.size();
    for (size_t i = 0; i < n; ++i) {
        Task* t = tasks_[i].get();
        if (t->dead) continue;
        if (t->type == Type::Tween) {
            if (t->life.expired()) {
                t->dead = true;
                continue;
            }
            if (nowMs + kEps < t->start) continue;
            if (!t->begun) {
                t->begun = true;
                t->fromAlpha = t->target->alpha;
                t->fromX = t->target->x;
                t->fromY = t->target->y;
            }
            double k = t->duration <= 0 ? 1.0 : std::clamp((nowMs - t->start) / t->duration, 0.0, 1.0);
            if (nowMs + kEps >= t->start + t->duration) k = 1.0;
            auto lerp = [k](float a, float b) { return float(a + (b - a) * k); };
            if (t->to.alpha) t->target->alpha = lerp(t->fromAlpha, *t->to.alpha);
            if (t->to.x) t->target->x = lerp(t->fromX, *t->to.x);
            if (t->to.y) t->target->y = lerp(t->fromY, *t->to.y);
            if (k >= 1.0) {
                t->dead = true;
                if (t->fn) {
                    auto fn = t->fn;
                    fn();
                    if (afterEach) afterEach();
                }
            }
        } else if (t->type == Type::Frame) {
            auto fn = t->frameFn;
            fn(dtMs);
            if (afterEach) afterEach();
        } else if (t->type == Type::Step) {
            uint64_t due = uint64_t(std::floor((nowMs - t->origin) * t->hz / 1000.0 + kEps));
            while (t->stepsDone < due && !tasks_[i]->dead) {
                ++t->stepsDone;
                auto fn = t->fn;
                fn();
                if (afterEach) afterEach();
                t = tasks_[i].get();
            }
        }
    }
    tasks_.erase(std::remove_if(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->dead; }), tasks_.end());
}

void Tasks::cancelAll() {
    for (TaskId id : ids_) s_.cancel(id);
    ids_.clear();
}

}  // namespace eng
