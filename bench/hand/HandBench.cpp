// The hand renderer's speed: the live card hand at 500 x 500 px on 1 and 4 threads, drawn as the
// card draws it (one sample a pixel while it is turned by a drag or moving, 2x2 at rest), the
// first frame of a sign (its mesh built) and of a sign whose mesh was built ahead, and a whole
// letter grid drawn live at tile size. Prints medians of the wall time and of the process's CPU
// time per frame, each beside the card's target of 30 frames a second, and the load average.
//
//   bench_hand                 everything
//   bench_hand --card          the card's frames only
//   bench_hand --dump DIR      writes the card's frames as raw RGBA (DIR/NAME.rgba, 500 x 500) to
//                              compare the pixels of two builds
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "hand/PoseTable.h"
#include "hand/Renderer.h"

using namespace hand;

namespace {

constexpr double kTargetFps = 30;
constexpr double kTargetMs = 1000 / kTargetFps;
constexpr int kCard = 500;

double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Timing {
    double wall, cpu;  // medians, milliseconds
};

double median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// Times run(i) for every round; before(i), when given, runs first and is not timed.
Timing measure(int rounds, const std::function<void(int)>& run, const std::function<void(int)>& before = {}) {
    std::vector<double> wall, cpu;
    for (int i = 0; i < rounds; ++i) {
        if (before) before(i);
        const double c0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        run(i);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
        cpu.push_back(cpuMs() - c0);
    }
    return {median(wall), median(cpu)};
}

void report(const char* what, int threads, Timing t) {
    std::printf("%-52s %d thr %8.2f ms %6.1f fps (%.2f x target)  cpu %7.2f ms\n", what, threads, t.wall, 1000 / t.wall,
                kTargetMs / t.wall, t.cpu);
}

void loadAverage(const char* when) {
    double l1 = 0, l5 = 0, l15 = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf %lf %lf", &l1, &l5, &l15) != 3) l1 = l5 = l15 = 0;
        std::fclose(f);
    }
    std::printf("load average %s: %.2f %.2f %.2f (%u cores)\n", when, l1, l5, l15, std::thread::hardware_concurrency());
}

DrawOptions samples(int ss, float seconds = 0) {
    DrawOptions o;
    o.supersample = ss;
    o.seconds = seconds;
    return o;
}

void card(int threads) {
    HandRenderer r(threads);
    Picture pic;
    const Pose& m = *signs().find("m");
    const Pose& j = *signs().find("j");
    // Stepping to a new card: the first frame builds the sign's mesh.
    const char* order[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i"};
    report("card: first frame of a sign (mesh built)", threads, measure(9, [&](int i) {
               const Pose& p = *signs().find(order[i]);
               r.draw(p, View{}, framingFor(p), kCard, pic);
           }));
    // The card builds the next sign's mesh ahead while the learner looks at this one.
    const char* ahead[] = {"u", "v", "w", "x", "y", "z", "1", "2", "3"};
    report("card: first frame of a sign built ahead", threads,
           measure(
               9,
               [&](int i) {
                   const Pose& p = *signs().find(ahead[i]);
                   r.draw(p, View{}, framingFor(p), kCard, pic);
               },
               [&](int i) {
                   r.prepare({signs().find(ahead[i])});
                   r.waitPrepared();
               }));
    r.draw(m, View{}, framingFor(m), kCard, pic);
    report("card: M turned by a drag (1 sample), each frame", threads, measure(40, [&](int i) {
               View v;
               v.yaw = float(i % 60) - 30;
               r.draw(m, v, framingFor(m), kCard, pic, samples(1));
           }));
    r.draw(j, View{}, framingFor(j), kCard, pic);
    report("card: J moving (1 sample), each frame", threads,
           measure(40, [&](int i) { r.draw(j, View{}, framingFor(j), kCard, pic, samples(1, float(i) / 30)); }));
    report("card: M at rest (2x2 samples)", threads, measure(20, [&](int i) {
               View v;
               v.yaw = float(i % 60) - 30;
               r.draw(m, v, framingFor(m), kCard, pic);
           }));
    report("card: J at rest (2x2 samples)", threads,
           measure(20, [&](int i) { r.draw(j, View{}, framingFor(j), kCard, pic, samples(2, float(i) / 30)); }));
}

void grid(int threads) {
    // A letter grid drawn live: 26 tiles at 100 px (a 50-unit tile picture on a 2x screen).
    HandRenderer r(threads);
    Picture pic;
    std::vector<const Pose*> letters;
    for (const Pose& p : signs().poses())
        if (p.sign.size() == 1 && p.sign[0] >= 'a' && p.sign[0] <= 'z') letters.push_back(&p);
    auto all = [&](int) {
        for (const Pose* p : letters) r.draw(*p, View{}, framingFor(*p), 100, pic);
    };
    report("letter grid, 26 tiles of 100 px: first frame", threads, measure(1, all));
    // The renderer keeps a card set's worth of meshes (12), so a grid of 26 builds again.
    report("letter grid, 26 tiles of 100 px: next frames", threads, measure(3, all));
}

// The card's frames, to compare two builds pixel by pixel.
int dump(const std::string& dir) {
    HandRenderer r(4);
    Picture pic;
    struct Frame {
        const char* name;
        const char* sign;
        View view;
        DrawOptions options;
    };
    const Frame frames[] = {
        {"m_front", "m", {}, samples(2)},
        {"m_turned_fine", "m", {-25, 10, false}, samples(2)},
        {"m_turned_drag", "m", {-25, 10, false}, samples(1)},
        {"j_moving", "j", {}, samples(1, 1.0f)},
        {"j_fine", "j", {}, samples(2, 1.0f)},
        {"j_left", "j", {20, 0, true}, samples(1, 0.9f)},
        {"z_moving", "z", {}, samples(1, 1.2f)},
        {"10_moving", "10", {}, samples(1, 0.8f)},
        {"c_front", "c", {}, samples(2)},
        {"g_front", "g", {}, samples(2)},
    };
    for (const Frame& f : frames) {
        const Pose& p = *signs().find(f.sign);
        r.draw(p, f.view, framingFor(p), kCard, pic, f.options);
        const std::string path = dir + "/" + f.name + ".rgba";
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out || std::fwrite(pic.rgba.data(), 1, pic.rgba.size(), out) != pic.rgba.size()) {
            std::fprintf(stderr, "bench_hand: cannot write %s\n", path.c_str());
            if (out) std::fclose(out);
            return 1;
        }
        std::fclose(out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (signs().poses().empty()) {
        std::fprintf(stderr, "bench_hand: %s\n", signsError().c_str());
        return 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) return dump(argv[2]);
    const bool cardOnly = argc == 2 && std::strcmp(argv[1], "--card") == 0;
    loadAverage("before");
    for (int threads : {1, 4}) card(threads);
    if (!cardOnly)
        for (int threads : {1, 4}) grid(threads);
    loadAverage("after");
    return 0;
}
