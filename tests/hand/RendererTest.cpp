// The renderer on small pictures: a closed skin for every sign, a hand that fits its frame at
// the common scale, the mirror image for a left hand, the same pixels on any number of threads,
// and the movement's arrow. Tolerances are given with each check.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "hand/Landmarks.h"
#include "hand/Mesh.h"
#include "hand/Renderer.h"

namespace {

using namespace hand;

constexpr int kSize = 72;

Picture draw(HandRenderer& r, const char* sign, View view = {}, DrawOptions o = {}) {
    const Pose& p = *signs().find(sign);
    Picture pic;
    r.draw(p, view, framingFor(p), kSize, pic, o);
    return pic;
}

uint8_t alphaAt(const Picture& p, int x, int y) { return p.rgba[(size_t(y) * p.width + x) * 4 + 3]; }

TEST(HandMesh, EverySignsSkinIsClosed) {
    // Every edge is shared by two triangles (or four, where two skins touch within one cube of
    // the grid): an edge with one would be the rim of a hole, showing the background through the
    // hand, ringed by the outline.
    for (const Pose& p : signs().poses()) {
        HandMesh m = buildMesh(skeleton(p), 1.5f);
        std::map<std::pair<uint32_t, uint32_t>, int> edges;
        for (size_t t = 0; t < m.triangles.size(); t += 3)
            for (int k = 0; k < 3; ++k) {
                uint32_t a = m.triangles[t + k], b = m.triangles[t + (k + 1) % 3];
                ++edges[{std::min(a, b), std::max(a, b)}];
            }
        int open = 0;
        for (const auto& e : edges) open += e.second % 2 != 0;
        EXPECT_EQ(open, 0) << p.sign;
        EXPECT_GT(m.triangles.size(), 30000u) << p.sign;
    }
}

TEST(HandRenderer, EveryHandFitsItsFrameAtOneScale) {
    float span = framingFor(*signs().find("a")).span;
    for (const Pose& p : signs().poses()) {
        Framing f = framingFor(p);
        EXPECT_EQ(f.span, span) << p.sign;
        for (const Vec3& l : landmarks(p)) {
            EXPECT_LT(std::fabs(l.x - f.centre.x), span / 2 - 8) << p.sign;
            EXPECT_LT(std::fabs(l.y - f.centre.y), span / 2 - 8) << p.sign;
        }
    }
}

TEST(HandRenderer, LeftHandIsTheMirrorImage) {
    HandRenderer r(2);
    for (const char* sign : {"g", "j"}) {
        Picture right = draw(r, sign), left = draw(r, sign, View{0, 0, true});
        // Light comes from the same side in both, so compare coverage: at most 1% of the
        // pixels may differ by more than a quarter of full opacity (edges sampled differently).
        int differ = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                differ += std::abs(alphaAt(right, x, y) - alphaAt(left, kSize - 1 - x, y)) > 64;
        EXPECT_LE(differ, kSize * kSize / 100) << sign;
    }
}

TEST(HandRenderer, SamePixelsOnAnyNumberOfThreads) {
    HandRenderer one(1), three(3);
    View turned{35, -20, false};
    EXPECT_EQ(draw(one, "k", turned).rgba, draw(three, "k", turned).rgba);
}

TEST(HandRenderer, AnyOrderOfSizesAndAReleaseDrawTheSamePixelsAsAFreshRenderer) {
    // The bands' buffers are reused from picture to picture and let go of by release(): a
    // larger picture after a smaller one, or a draw after a release, must not see stale samples.
    HandRenderer reused(2);
    struct Step {
        const char* sign;
        int size, supersample;
        bool releaseFirst;
    } steps[] = {
        {"b", 40, 1, false}, {"g", kSize, 2, false}, {"j", 24, 3, false}, {"g", kSize, 2, true}, {"b", 40, 1, false}};
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.sign) + " at " + std::to_string(s.size));
        if (s.releaseFirst) reused.release();
        DrawOptions o;
        o.supersample = s.supersample;
        HandRenderer fresh(1);
        const Pose& p = *signs().find(s.sign);
        Picture a, b;
        reused.draw(p, View{}, framingFor(p), s.size, a, o);
        fresh.draw(p, View{}, framingFor(p), s.size, b, o);
        EXPECT_EQ(a.rgba, b.rgba);
    }
    // A release while building ahead ends the renderer's own thread.
    reused.prepare({signs().find("k"), signs().find("w")});
    reused.release();
    EXPECT_FALSE(reused.preparing());
}

TEST(HandRenderer, TurningChangesThePictureAndAFullTurnRestoresIt) {
    HandRenderer r(2);
    Picture front = draw(r, "m"), side = draw(r, "m", View{60, 0, false}), round = draw(r, "m", View{360, 0, false});
    EXPECT_NE(front.rgba, side.rgba);
    int differ = 0;
    for (size_t i = 0; i < front.rgba.size(); ++i) differ += std::abs(front.rgba[i] - round.rgba[i]) > 8;
    EXPECT_LE(differ, int(front.rgba.size() / 200));
}

TEST(HandRenderer, MovingSignsCarryTheirArrowAndMove) {
    HandRenderer r(2);
    auto blue = [](const Picture& p) {
        int n = 0;
        for (size_t i = 0; i < p.rgba.size(); i += 4) n += p.rgba[i + 2] > 170 && p.rgba[i] < 90 && p.rgba[i + 3] > 200;
        return n;
    };
    DrawOptions plain;
    plain.trail = false;
    EXPECT_GT(blue(draw(r, "j")), 20);
    EXPECT_EQ(blue(draw(r, "j", {}, plain)), 0);
    EXPECT_EQ(blue(draw(r, "i")), 0);
    DrawOptions later = plain;
    later.seconds = 1.2f;
    EXPECT_NE(draw(r, "j", {}, plain).rgba, draw(r, "j", {}, later).rgba);
}

// Threads of this process, from the kernel's own list; a thread that has just ended may stay
// on it a moment, so this waits up to a few seconds for the count to come down to `expected`.
int threadCount(int expected = 0) {
    for (int tries = 0;; ++tries) {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) n += e.is_directory();
        if (n <= expected || tries == 500) return n;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TEST(HandRenderer, MeshesBuiltAheadDrawTheSamePixelsAndTheThreadEndsWithTheWork) {
    HandRenderer ahead(2), plain(2);
    const View turned{20, -10, false};
    const int before = threadCount();
    ahead.prepare({signs().find("k"), signs().find("w")});
    EXPECT_TRUE(ahead.preparing());
    // "k" may be under way: the draw waits for it instead of building it again.
    EXPECT_EQ(draw(ahead, "k", turned).rgba, draw(plain, "k", turned).rgba);
    ahead.waitPrepared();
    EXPECT_FALSE(ahead.preparing());
    EXPECT_EQ(draw(ahead, "w", turned).rgba, draw(plain, "w", turned).rgba);
    // Asking for a mesh already made starts nothing.
    ahead.prepare({signs().find("w")});
    ahead.waitPrepared();
    EXPECT_EQ(threadCount(before), before);
}

TEST(HandRenderer, StoppingAbandonsTheBuildsAheadAndEndsTheirThread) {
    const int before = threadCount();
    {
        HandRenderer r(1);
        std::vector<const Pose*> all;
        for (const Pose& p : signs().poses()) all.push_back(&p);
        r.prepare(all);
        EXPECT_EQ(threadCount(), before + 1);
        r.stopPreparing();
        EXPECT_FALSE(r.preparing());
        EXPECT_EQ(threadCount(before), before);
        // A mesh abandoned half-built is not kept: drawn afterwards, it is whole.
        HandRenderer fresh(1);
        EXPECT_EQ(draw(r, "a").rgba, draw(fresh, "a").rgba);
        // A renderer that goes while building ahead takes its thread with it.
        r.prepare(all);
    }
    EXPECT_EQ(threadCount(before), before);
}

}  // namespace
