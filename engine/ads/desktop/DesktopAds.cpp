// The advertising service where there is no ad provider (the desktop, the driver): it answers
// like a provider that has no ads, or, when fake, like one that has every ad at once. Answers
// wait for the next update(), because a real provider never answers within the call.
#include <cmath>
#include <deque>

#include "engine/ads/Ads.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"

namespace eng {

namespace {

const char* typeName(AdType t) { return t == AdType::Banner ? "banner" : "interstitial"; }

nlohmann::json logTime(double ms) {
    if (std::floor(ms) == ms && std::fabs(ms) < 9e15) return static_cast<int64_t>(ms);
    return ms;
}

class DesktopAds final : public Ads {
public:
    DesktopAds(bool fake, const Clock& clock, EventLog& log) : fake_(fake), clock_(clock), log_(log) {}

    void start(const std::string&, bool, std::function<void(const AdEvent&)> listener) override {
        record("start", nullptr,
               {{"child_directed", audience_.childDirected},
                {"under_age_of_consent", audience_.underAgeOfConsent},
                {"max_content_rating", audience_.maxContentRating}});
        listener_ = std::move(listener);
        initPending_ = true;
    }

    void load(AdType type, const std::string&) override {
        record("load", &type);
        loads_.push_back(type);
    }

    void show(AdType type) override {
        record("show", &type);
        if (!fake_ || !loaded(type)) return;
        if (type == AdType::Interstitial) {
            // An interstitial is used up by being shown; the fake one is closed as soon as shown,
            // though the listener hears of it from update() like every other event.
            loaded(type) = false;
            report("closed", type);
        }
    }

    bool isLoaded(AdType type) const override { return loaded_[int(type)]; }

    void update() override {
        if (initPending_) {
            initPending_ = false;
            report("init", AdType::Banner, false);
        }
        std::deque<AdType> due;
        due.swap(loads_);  // a load asked from a listener answers on the next update
        for (AdType t : due) {
            if (fake_) loaded(t) = true;
            report(fake_ ? "loaded" : "failed", t);
        }
        std::deque<AdEvent> events;
        events.swap(outbox_);
        for (const AdEvent& e : events)
            if (listener_) listener_(e);
    }

private:
    bool& loaded(AdType t) { return loaded_[int(t)]; }

    void record(const char* action, const AdType* type = nullptr, nlohmann::json extra = nlohmann::json::object()) {
        nlohmann::json e = std::move(extra);
        e["action"] = action;
        if (type) e["type"] = typeName(*type);
        e["t"] = logTime(clock_.nowMs());
        log_.add("ads", std::move(e));
    }

    void report(const char* phase, AdType type, bool withType = true) {
        record(phase, withType ? &type : nullptr);
        outbox_.push_back(AdEvent{phase, type});
    }

    const bool fake_;
    const Clock& clock_;
    EventLog& log_;
    std::function<void(const AdEvent&)> listener_;
    bool initPending_ = false;
    std::deque<AdType> loads_;
    std::deque<AdEvent> outbox_;
    bool loaded_[2] = {false, false};
};

}  // namespace

std::unique_ptr<Ads> makeDesktopAds(bool fake, const Clock& clock, EventLog& log) {
    return std::make_unique<DesktopAds>(fake, clock, log);
}

}  // namespace eng
