// The advertising service: a banner and an interstitial. Events arrive on the main thread from
// update(), which the frame loop calls once per frame.
#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng {

class Clock;
class EventLog;

enum class AdType { Banner, Interstitial };

struct AdEvent {
    std::string phase;             // "init", "loaded", "failed", "closed"
    AdType type = AdType::Banner;  // not meaningful for "init"
};

// How every ad request is marked. A children's app asks for child-directed treatment and the
// most restrictive content rating.
struct AdAudience {
    bool childDirected = true;
    bool underAgeOfConsent = true;
    std::string maxContentRating = "G";
};

class Ads {
public:
    virtual ~Ads() = default;
    // Applies to every request from now on; set it before start().
    virtual void setAudience(const AdAudience& audience) { audience_ = audience; }
    const AdAudience& audience() const { return audience_; }
    virtual void start(const std::string& appId, bool testMode, std::function<void(const AdEvent&)> listener) = 0;
    virtual void load(AdType type, const std::string& unitId) = 0;
    virtual void show(AdType type) = 0;  // the banner at the bottom of the screen
    virtual bool isLoaded(AdType type) const = 0;
    virtual void update() = 0;

protected:
    AdAudience audience_;
};

// No provider: reports "init" on the first update, then every load fails on the next update.
// `fake`: every load succeeds on the next update; a shown interstitial closes at once.
// Both record what the app asked and what they reported in `log` ("ads").
std::unique_ptr<Ads> makeDesktopAds(bool fake, const Clock& clock, EventLog& log);

}  // namespace eng
