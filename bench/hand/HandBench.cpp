// The hand renderer's speed: the live card hand at 500 x 500 px on 1 and 4 threads (a still sign
// turned a little every frame, and J moving along its loop), the first frame of a sign (its mesh
// built), and a whole letter grid drawn live at tile size. Prints medians and frames per second,
// each beside the card's target of 30 frames a second.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "hand/PoseTable.h"
#include "hand/Renderer.h"

using namespace hand;

namespace {

constexpr double kTargetFps = 30;
constexpr double kTargetMs = 1000 / kTargetFps;

double medianMs(int rounds, const std::function<void(int)>& run) {
    std::vector<double> ms;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        run(i);
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(ms.begin(), ms.begin() + rounds / 2, ms.end());
    return ms[size_t(rounds / 2)];
}

void report(const char* what, int threads, double ms) {
    std::printf("%-46s %d thr %8.2f ms  %7.1f fps  (%.2f x the 30 fps target)\n", what, threads, ms, 1000 / ms,
                kTargetMs / ms);
}

}  // namespace

int main() {
    if (signs().poses().empty()) {
        std::fprintf(stderr, "bench_hand: %s\n", signsError().c_str());
        return 1;
    }
    const Pose& m = *signs().find("m");
    const Pose& j = *signs().find("j");
    for (int threads : {1, 4}) {
        HandRenderer r(threads);
        Picture pic;
        // Stepping to a new card: the first frame builds the sign's mesh.
        const char* order[] = {"a", "b", "c", "d", "e", "f", "g", "h"};
        int next = 0;
        double first = medianMs(8, [&](int) {
            const Pose& p = *signs().find(order[next++]);
            r.draw(p, View{}, framingFor(p), 500, pic);
        });
        report("card 500 px: first frame of a sign", threads, first);
        r.draw(m, View{}, framingFor(m), 500, pic);
        double turned = medianMs(40, [&](int i) {
            View v;
            v.yaw = float(i % 60) - 30;
            r.draw(m, v, framingFor(m), 500, pic);
        });
        report("card 500 px: M turned by a drag, each frame", threads, turned);
        r.draw(j, View{}, framingFor(j), 500, pic);
        double moving = medianMs(40, [&](int i) {
            DrawOptions o;
            o.seconds = float(i) / 30;
            r.draw(j, View{}, framingFor(j), 500, pic, o);
        });
        report("card 500 px: J moving along its loop", threads, moving);
    }
    // A letter grid drawn live: 26 tiles at 100 px (a 50-unit tile picture on a 2x screen).
    for (int threads : {1, 4}) {
        HandRenderer r(threads);
        Picture pic;
        std::vector<const Pose*> letters;
        for (const Pose& p : signs().poses())
            if (p.sign.size() == 1 && p.sign[0] >= 'a' && p.sign[0] <= 'z') letters.push_back(&p);
        auto grid = [&](int) {
            for (const Pose* p : letters) r.draw(*p, View{}, framingFor(*p), 100, pic);
        };
        double cold = medianMs(1, grid);
        report("letter grid, 26 tiles of 100 px: first frame", threads, cold);
        // The renderer keeps a card set's worth of meshes (12), so a grid of 26 builds again.
        double warm = medianMs(3, grid);
        report("letter grid, 26 tiles of 100 px: next frames", threads, warm);
    }
    return 0;
}
