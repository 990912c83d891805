// The desktop ad service: what it records and reports, with and without fake ads.
#include <gtest/gtest.h>

#include <sstream>

#include "engine/ads/Ads.h"
#include "engine/core/Clock.h"
#include "engine/core/EventLog.h"

using namespace eng;

namespace {

AdType typeOf(const std::string& s) { return s == "banner" ? AdType::Banner : AdType::Interstitial; }
const char* nameOf(AdType t) { return t == AdType::Banner ? "banner" : "interstitial"; }

// Runs "op" or "op:type" steps, one clock millisecond apart; returns the log as "action:type@t"
// and what the listener heard as "phase:type".
void run(bool fake, const std::vector<std::string>& steps, std::string& logged, std::string& heard,
         std::string& loadedAfter) {
    VirtualClock clock;
    EventLog log;
    auto ads = makeDesktopAds(fake, clock, log);
    std::ostringstream h;
    for (const std::string& step : steps) {
        clock.advance(1);
        std::string op = step.substr(0, step.find(':'));
        std::string type = step.find(':') == std::string::npos ? "" : step.substr(step.find(':') + 1);
        if (op == "start")
            ads->start("app", false, [&](const AdEvent& e) {
                h << e.phase << (e.phase == "init" ? "" : std::string(":") + nameOf(e.type)) << " ";
            });
        else if (op == "load")
            ads->load(typeOf(type), "unit");
        else if (op == "show")
            ads->show(typeOf(type));
        else if (op == "update")
            ads->update();
    }
    std::ostringstream l;
    nlohmann::json events = log.drain();
    for (const auto& e : events["ads"]) {
        l << e["action"].get<std::string>();
        if (e.contains("type")) l << ":" << e["type"].get<std::string>();
        l << "@" << e["t"].get<int>() << " ";
    }
    logged = l.str();
    heard = h.str();
    loadedAfter =
        std::string(ads->isLoaded(AdType::Banner) ? "B" : "-") + (ads->isLoaded(AdType::Interstitial) ? "I" : "-");
}

TEST(DesktopAds, RecordsAskedAndReported) {
    struct Case {
        const char* name;
        bool fake;
        std::vector<std::string> steps;
        const char* logged;
        const char* heard;
        const char* loaded;
    } cases[] = {
        {"no provider: init, then every load fails",
         false,
         {"start", "update", "load:banner", "load:interstitial", "update", "show:interstitial", "update"},
         "start@1 init@2 load:banner@3 load:interstitial@4 failed:banner@5 failed:interstitial@5 show:interstitial@6 ",
         "init failed:banner failed:interstitial ",
         "--"},
        {"init only once", false, {"start", "update", "update"}, "start@1 init@2 ", "init ", "--"},
        {"fake: loads on the next update, interstitial closes when shown",
         true,
         {"start", "update", "load:banner", "load:interstitial", "update", "show:banner", "show:interstitial",
          "update"},
         "start@1 init@2 load:banner@3 load:interstitial@4 loaded:banner@5 loaded:interstitial@5 show:banner@6 "
         "show:interstitial@7 closed:interstitial@7 ",
         "init loaded:banner loaded:interstitial closed:interstitial ",
         "B-"},
        {"fake: showing an ad not loaded is only recorded",
         true,
         {"start", "show:interstitial", "load:interstitial", "show:interstitial", "update"},
         "start@1 show:interstitial@2 load:interstitial@3 show:interstitial@4 init@5 loaded:interstitial@5 ",
         "init loaded:interstitial ",
         "-I"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string logged, heard, loaded;
        run(c.fake, c.steps, logged, heard, loaded);
        EXPECT_EQ(logged, c.logged);
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(loaded, c.loaded);
    }
}

}  // namespace
