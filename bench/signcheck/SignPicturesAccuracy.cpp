// End to end over the app's own sign pictures: each of the 36, laid over a room as a camera
// frame, through the landmark network (in the guide square where the screen asks for the
// hand), then judged against every sign's reference from the hand library. Prints, per sign,
// whether the judge accepts it as itself, its first correction when not, and the other signs
// that would accept it; then the accuracy over all 36.
#include <cstdio>
#include <string>

#include "../../tests/signcheck/Pictures.h"
#include "signcheck/HandTracker.h"
#include "signcheck/Reference.h"
#include "signcheck/SignJudge.h"

using namespace signcheck;

int main() {
    std::string error;
    auto tracker = HandTracker::open(std::string(QUINDLE_ASSETS_DIR) + "/handmodel", error);
    if (!tracker) {
        std::fprintf(stderr, "bench_signcheck_accuracy: %s\n", error.c_str());
        return 1;
    }
    setInferenceThreads(1);
    const int w = 640, h = 480;
    test::Scene scene;
    std::vector<std::string> signs = referenceSigns();
    int right = 0, found = 0;
    for (const std::string& sign : signs) {
        test::Frame f = test::signFrame(sign, w, h, scene);
        if (f.rgb.empty()) {
            std::printf("%-3s no picture\n", sign.c_str());
            continue;
        }
        tracker->reset();
        tracker->setGuide(Region{scene.cx * w, scene.cy * h, scene.handShare * h * 1.1f, 0});
        auto hand = tracker->track(f.rgb.data(), w, h);
        if (!hand) {
            std::printf("%-3s no hand found\n", sign.c_str());
            continue;
        }
        ++found;
        Features seen = featuresOf(hand->world);
        Verdict v = judge(seen, *reference(sign));
        right += v.right;
        std::string others;
        for (const std::string& o : signs)
            if (o != sign && judge(seen, *reference(o)).right) others += " " + o;
        std::printf("%-3s %-5s presence %.2f  %s%s%s\n", sign.c_str(), v.right ? "right" : "wrong", hand->presence,
                    v.right ? "" : englishText(v.corrections[0]).c_str(),
                    others.empty() ? "" : "  also accepted as:", others.c_str());
    }
    std::printf("hand found in %d of %zu; accepted as its own sign: %d of %zu (%.0f%%)\n", found, signs.size(), right,
                signs.size(), 100.0 * right / double(signs.size()));
    return 0;
}
