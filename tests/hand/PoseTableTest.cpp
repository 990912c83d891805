// Every row of the built-in pose table, checked as a careful teacher would: what should touch
// touches, what should be straight is, closed fingers are closed, and nothing passes through
// anything. And the table's own errors: each names its line and sign.
#include <gtest/gtest.h>

#include "hand/Landmarks.h"
#include "hand/Solver.h"

namespace {

using namespace hand;

const char* const kSigns[] = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l",
                              "m", "n", "o", "p", "q", "r", "s", "t", "u", "v", "w", "x",
                              "y", "z", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};

float flexionOf(const Pose& p, int finger, int joint) { return degrees(p.angles[size_t(fingerDof(finger, joint))]); }

TEST(PoseTable, BuiltInTableLoadsWithEverySign) {
    ASSERT_EQ(signsError(), "");
    EXPECT_EQ(signs().poses().size(), std::size(kSigns));
    for (const char* s : kSigns) EXPECT_NE(signs().find(s), nullptr) << s;
    EXPECT_EQ(signs().find("j")->motion, Motion::J);
    EXPECT_EQ(signs().find("z")->motion, Motion::Z);
    EXPECT_EQ(signs().find("10")->motion, Motion::Shake);
    EXPECT_EQ(signs().find("i")->motion, Motion::None);
}

TEST(PoseTable, EveryRowHoldsWhatItClaims) {
    for (const Pose& p : signs().poses()) {
        SCOPED_TRACE("sign " + p.sign);
        Skeleton s = skeleton(p);
        for (int d = 0; d < kDofs; ++d) {
            EXPECT_GE(p.angles[size_t(d)], limits(d).lo - 1e-4f) << dofName(d);
            EXPECT_LE(p.angles[size_t(d)], limits(d).hi + 1e-4f) << dofName(d);
        }
        // Touching: skin on skin, pressed at most as far as flesh gives.
        for (const Contact& c : p.contacts) {
            float gap = surfaceGap(s, c.a, c.b);
            EXPECT_LE(gap, kTouchTolerance) << contactName(c);
            EXPECT_GE(gap, -kPressDepth - kTouchTolerance) << contactName(c);
        }
        // No two chains, nor a finger and the palm, pass into each other.
        for (const Overlap& o : overlaps(s, kPressDepth + kTouchTolerance))
            ADD_FAILURE() << contactName(o.sites) << " overlap by " << o.depth << " mm";
        for (int f = kIndex; f <= kPinky; ++f) {
            if (p.extended[size_t(f)]) {
                EXPECT_LT(std::fabs(flexionOf(p, f, kMcpFlex)), 20.0f) << "finger " << f << " knuckle";
                EXPECT_LT(std::fabs(flexionOf(p, f, kPip)), 12.0f) << "finger " << f << " middle joint";
                EXPECT_LT(std::fabs(flexionOf(p, f, kDip)), 12.0f) << "finger " << f << " end joint";
            }
            if (p.curled[size_t(f)]) {  // closed into the palm
                float total = flexionOf(p, f, kMcpFlex) + flexionOf(p, f, kPip) + flexionOf(p, f, kDip);
                EXPECT_GT(total, 200.0f) << "finger " << f << " is not closed";
                EXPECT_LE(surfaceGap(s, {Site::Kind::Tip, f, 0}, {Site::Kind::Palm, 0, 0}), kTouchTolerance)
                    << "finger " << f << " does not reach the palm";
            }
        }
        // A straight thumb: its end joint neither bent nor bent back.
        if (p.extended[kThumb]) {
            EXPECT_LT(std::fabs(degrees(p.angles[kThumbIp])), 20.0f) << "thumb end joint";
        }
    }
}

TEST(PoseTable, TipContactsBringTheTipsTogether) {
    // The landmarks of two touching tips: the ends of the fingers, no farther apart than the
    // pads' own size allows.
    for (const Pose& p : signs().poses())
        for (const Contact& c : p.contacts)
            if (c.a.kind == Site::Kind::Tip && c.b.kind == Site::Kind::Tip) {
                auto lm = skeleton(p).landmarks;
                float d = length(lm[size_t(tipLandmark(c.a.chain))] - lm[size_t(tipLandmark(c.b.chain))]);
                EXPECT_LT(d, 16.0f) << p.sign << " " << contactName(c);
            }
}

struct BadRow {
    const char* row;
    const char* says;
};

TEST(PoseTable, BrokenRowsAreErrorsNamingLineAndSign) {
    const char* ok = "a 0,0,0 0,0 side curl curl curl curl T.dist=I.mid T -\n";
    const BadRow cases[] = {
        {"q 0,0,0 0,0 side curl curl curl\n", "columns"},
        {"q 0,0,0 0,0 side curl wiggle curl curl - - -\n", "wiggle"},
        {"q 0,0,0 0,0 side curl curl curl curl T.tip=X.mid - -\n", "T.tip=X.mid"},
        {"q 0,0,0 0,0 sideways curl curl curl curl - - -\n", "sideways"},
        {"q 0,0 0,0 side curl curl curl curl - - -\n", "hold"},
        {"q 0,0,0 0,0 side 0,170,0 curl curl curl - - -\n", "outside its limits"},
        {"q 0,0,0 0,0 side curl curl curl curl - - wobble\n", "wobble"},
        {"q 0,0,0 0,0 side curl curl curl curl - Q -\n", "extended"},
        {"a 0,0,0 0,0 side curl curl curl curl - - -\n", "second row"},
        // The little finger cannot reach across the hand to a straight index.
        {"q 0,0,0 0,0 out ext ext ext ext P.tip=I.mid IMR -\n", "P.tip=I.mid cannot be reached"},
    };
    for (const BadRow& c : cases) {
        SCOPED_TRACE(c.row);
        try {
            PoseTable::parse(std::string("# a comment\n") + ok + c.row);
            ADD_FAILURE() << "no error";
        } catch (const PoseError& e) {
            std::string what = e.what();
            EXPECT_NE(what.find("line 3"), std::string::npos) << what;
            EXPECT_NE(what.find(c.says), std::string::npos) << what;
        }
    }
}

TEST(PoseTable, InterpolationRunsFromOnePoseToTheOther) {
    const Pose& a = *signs().find("a");
    const Pose& g = *signs().find("x");
    auto at = [&](float t) { return landmarks(interpolate(a, g, t)); };
    auto la = landmarks(a), lg = landmarks(g);
    for (size_t k = 0; k < la.size(); ++k) {
        EXPECT_LT(length(at(0)[k] - la[k]), 1e-3f);
        EXPECT_LT(length(at(1)[k] - lg[k]), 1e-3f);
    }
    // Half way the index tip lies between, and the orientation stays a rotation.
    auto mid = at(0.5f);
    float whole = length(la[8] - lg[8]);
    EXPECT_LT(length(mid[8] - la[8]), whole);
    EXPECT_LT(length(mid[8] - lg[8]), whole);
    Mat3 r = interpolate(a, g, 0.5f).hold.forearm;
    EXPECT_NEAR(length(r.cx), 1.0f, 1e-4f);
    EXPECT_NEAR(dot(r.cx, r.cy), 0.0f, 1e-4f);
    EXPECT_EQ(interpolate(a, g, 0.3f).sign, "a");
    EXPECT_EQ(interpolate(a, g, 0.7f).sign, "x");
}

}  // namespace
