// The spelling timeline: which shape is shown at which moment at 1, 3 and 8 letters a second, the
// holds, the moves between shapes, double letters, and J and Z's movements.
#include <gtest/gtest.h>

#include <cmath>

#include "hand/Landmarks.h"
#include "hand/Motion.h"
#include "hand/Spelling.h"

namespace {

using hand::SpellingFrame;

float angleGap(const hand::Pose& a, const hand::Pose& b) {
    float most = 0;
    for (int i = 0; i < hand::kDofs; ++i) most = std::max(most, std::fabs(a.angles[size_t(i)] - b.angles[size_t(i)]));
    return most;
}

// Where the hand's 21 points stand in the signer's space: the pose, its movement, its offset.
hand::Landmarks placed(const SpellingFrame& f) {
    hand::Landmarks l = hand::skeleton(f.pose).landmarks;
    const hand::Rigid m = hand::motionAt(f.pose, hand::movementAt(f.pose.motion, f.seconds));
    for (hand::Vec3& p : l) p = m * p + f.offset;
    return l;
}

float pointGap(const hand::Landmarks& a, const hand::Landmarks& b) {
    float most = 0;
    for (size_t i = 0; i < a.size(); ++i) most = std::max(most, hand::length(a[i] - b[i]));
    return most;
}

TEST(Spelling, EachLetterHeldInTurnAtOneThreeAndEightLettersASecond) {
    for (float rate : {1.0f, 3.0f, 8.0f}) {
        SCOPED_TRACE(rate);
        const float T = 1 / rate;
        hand::Spelling s("cabs", rate);
        ASSERT_EQ(s.letters().size(), 4u);
        // c holds for the first letter's longer share, moves, a and b hold their share, s the last.
        const float starts[] = {0, 1.4f * T, 2.4f * T, 3.4f * T};
        const float holds[] = {1.0f * T, 0.6f * T, 0.6f * T, 1.0f * T};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_NEAR(s.letters()[i].start, starts[i], 1e-4f);
            EXPECT_NEAR(s.letters()[i].end - s.letters()[i].start, holds[i], 1e-4f);
        }
        EXPECT_NEAR(s.duration(), 4.4f * T, 1e-4f);
        struct At {
            float seconds;
            SpellingFrame::Phase phase;
            const char* sign;
        } cases[] = {{0, SpellingFrame::Phase::Hold, "c"},        {0.99f * T, SpellingFrame::Phase::Hold, "c"},
                     {1.1f * T, SpellingFrame::Phase::Move, "c"}, {1.3f * T, SpellingFrame::Phase::Move, "a"},
                     {1.5f * T, SpellingFrame::Phase::Hold, "a"}, {2.1f * T, SpellingFrame::Phase::Move, "a"},
                     {2.5f * T, SpellingFrame::Phase::Hold, "b"}, {3.5f * T, SpellingFrame::Phase::Hold, "s"},
                     {9.0f * T, SpellingFrame::Phase::Hold, "s"}};
        for (const At& a : cases) {
            const SpellingFrame f = s.at(a.seconds);
            EXPECT_EQ(f.phase, a.phase) << a.seconds / T;
            EXPECT_EQ(f.pose.sign, a.sign) << a.seconds / T;
        }
        // A held letter is its own pose, so its mesh is the one kept for it.
        EXPECT_EQ(angleGap(s.at(1.7f * T).pose, *hand::signs().find("a")), 0);
    }
}

TEST(Spelling, TheHandMovesThroughThePosesBetweenTwoShapesWithoutAJump) {
    hand::Spelling s("cab", 3);
    const auto& c = s.letters()[0];
    const auto& a = s.letters()[1];
    const hand::Pose& from = *c.pose;
    const hand::Pose& to = *a.pose;
    // Half way the hand is in between, far from both shapes.
    const SpellingFrame mid = s.at((c.end + a.start) / 2);
    EXPECT_EQ(mid.phase, SpellingFrame::Phase::Move);
    EXPECT_GT(angleGap(mid.pose, from), 0.1f);
    EXPECT_GT(angleGap(mid.pose, to), 0.1f);
    // Every step of 2 ms changes the points of the hand by little, from the first shape to the next.
    hand::Landmarks before = placed(s.at(c.start));
    float largest = 0;
    for (float t = c.start; t <= a.end; t += 0.002f) {
        const hand::Landmarks now = placed(s.at(t));
        largest = std::max(largest, pointGap(before, now));
        before = now;
    }
    EXPECT_LT(largest, 8.0f);  // millimetres in 2 ms: a cut would jump by tens
}

TEST(Spelling, ADoubleLetterBouncesWhenClosedAndSlidesWhenAFingerStandsOut) {
    struct Case {
        const char* word;
        size_t second;
        hand::Repeat repeat;
    } cases[] = {{"see", 2, hand::Repeat::Bounce}, {"all", 2, hand::Repeat::Slide}, {"moon", 2, hand::Repeat::Bounce}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        hand::Spelling s(c.word, 3);
        const hand::SpelledLetter& first = s.letters()[c.second - 1];
        const hand::SpelledLetter& second = s.letters()[c.second];
        EXPECT_EQ(second.repeat, c.repeat);
        const SpellingFrame mid = s.at((first.end + second.start) / 2);
        // The shape stays the same while the hand marks the repeat.
        EXPECT_EQ(angleGap(mid.pose, *first.pose), 0);
        const SpellingFrame held = s.at((second.start + second.end) / 2);
        if (c.repeat == hand::Repeat::Bounce) {
            EXPECT_NEAR(mid.offset.y, -hand::kBounceMm, 0.01f);
            EXPECT_NEAR(hand::length(held.offset), 0, 1e-4f);
        } else {
            EXPECT_NEAR(held.offset.x, -hand::kSlideMm, 1e-4f);  // toward the signer's right
            EXPECT_LT(mid.offset.x, 0);
            EXPECT_GT(mid.offset.x, -hand::kSlideMm);
        }
    }
    // Two different letters neither bounce nor slide.
    EXPECT_EQ(hand::Spelling("cab", 3).letters()[1].repeat, hand::Repeat::None);
}

TEST(Spelling, JAndZDrawTheirMovementAndTheNextShapeStartsWhereItEnded) {
    for (const char* word : {"jam", "zoo", "ajar", "quiz"}) {
        SCOPED_TRACE(word);
        for (float rate : {1.0f, 8.0f}) {
            hand::Spelling s(word, rate);
            for (size_t i = 0; i < s.letters().size(); ++i) {
                const hand::SpelledLetter& l = s.letters()[i];
                if (l.pose->motion == hand::Motion::None) continue;
                EXPECT_GT(l.moveTo, l.moveFrom);
                EXPECT_LT(l.moveTo, l.end);
                const SpellingFrame before = s.at((l.start + l.moveFrom) / 2);
                EXPECT_EQ(before.phase, SpellingFrame::Phase::Hold);
                EXPECT_EQ(hand::movementAt(l.pose->motion, before.seconds), 0);
                const SpellingFrame half = s.at((l.moveFrom + l.moveTo) / 2);
                EXPECT_EQ(half.phase, SpellingFrame::Phase::Movement);
                EXPECT_NEAR(half.t, 0.5f, 1e-3f);
                EXPECT_NEAR(hand::movementAt(l.pose->motion, half.seconds), 0.5f, 1e-3f);
                const SpellingFrame done = s.at(l.end);
                EXPECT_NEAR(hand::movementAt(l.pose->motion, done.seconds), 1, 1e-4f);
                if (i + 1 == s.letters().size()) continue;
                // The move on begins where the movement left the hand, turn and place.
                const SpellingFrame leaving = s.at(l.end + 1e-5f);
                EXPECT_EQ(leaving.phase, SpellingFrame::Phase::Move);
                EXPECT_LT(pointGap(placed(done), placed(leaving)), 0.5f);
            }
        }
    }
}

TEST(Spelling, OneFramingForTheWholeWordAndOnlyLettersSpelled) {
    hand::Spelling s("Hi, Zoe!", 8);
    EXPECT_EQ(s.word(), "hizoe");
    for (float t = 0; t <= s.duration(); t += 0.01f) {
        const SpellingFrame f = s.at(t);
        EXPECT_FLOAT_EQ(f.framing.span, s.framing().span);
        EXPECT_LT(hand::length(f.framing.centre + f.offset - s.framing().centre), 1e-3f);
    }
    EXPECT_GE(s.framing().span, hand::Framing().span);
    EXPECT_EQ(hand::Spelling("cat", 0).rate(), hand::kSlowestRate);
    EXPECT_EQ(hand::Spelling("cat", 50).rate(), hand::kFastestRate);
    EXPECT_EQ(hand::Spelling("123", 3).duration(), 0);
}

}  // namespace
