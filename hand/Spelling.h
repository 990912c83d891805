// A word fingerspelled by one hand, as a timeline: each letter's shape held a while, the hand
// moving between shapes through the poses in between, J and Z drawing their movement, and the
// second of a double letter marked by a small bounce (closed shapes) or a slide to the side (shapes
// with a finger out). Pure: what is shown at any time follows from the word and the speed alone.
#pragma once
#include <string>
#include <vector>

#include "hand/PoseTable.h"
#include "hand/Renderer.h"

namespace hand {

// How a letter follows the one before it when both are the same still shape.
enum class Repeat { None, Bounce, Slide };

// Shares of a letter's time (1 / letters per second). A letter in the middle of a word holds its
// shape for kHoldShare and moves on to the next for kMoveShare; the first and the last hold for
// kEdgeHoldShare, so the word's start and end are easier to catch. J and Z add their movement.
constexpr float kHoldShare = 0.6f, kMoveShare = 0.4f, kEdgeHoldShare = 1.0f;
constexpr float kJMoveShare = 1.2f, kZMoveShare = 1.6f;
constexpr float kBounceMm = 9, kSlideMm = 22;
constexpr float kSlowestRate = 1, kFastestRate = 8;  // letters per second

struct SpelledLetter {
    char letter = 0;
    const Pose* pose = nullptr;
    float start = 0;                 // seconds: the shape is reached and held
    float end = 0;                   // seconds: the hand starts on to the next shape (or the word ends)
    float moveFrom = 0, moveTo = 0;  // J and Z: their movement, within start..end
    Repeat repeat = Repeat::None;    // how it marks itself as the second of a double letter
    Vec3 place;                      // where the hand stands while holding it, from its place (mm)
};

// What the hand shows at one moment.
struct SpellingFrame {
    enum class Phase { Hold, Movement, Move } phase = Phase::Hold;
    int letter = 0;     // Hold, Movement: the letter shown; Move: the letter moved from
    float t = 0;        // Movement: 0..1 along J's or Z's movement; Move: 0..1 to the next letter
    Pose pose;          // the pose to draw (a letter's own pose while it holds or moves)
    float seconds = 0;  // DrawOptions::seconds for `pose`: where its movement stands
    Vec3 offset;        // the hand moved from its place (bounce, slide, J and Z's carry), mm
    Framing framing;    // the word's framing, moved so the hand stands at `offset`
};

class Spelling {
public:
    // `word`: letters a to z (upper case is taken as lower); anything else is left out. The rate
    // is clamped to kSlowestRate..kFastestRate letters per second.
    Spelling(const std::string& word, float lettersPerSecond, const PoseTable& table = signs());

    const std::string& word() const { return word_; }
    float rate() const { return rate_; }
    const std::vector<SpelledLetter>& letters() const { return letters_; }
    // Seconds from the first shape to the end of the last hold.
    float duration() const { return duration_; }
    // One square of the signer's space for the whole word: the hand's size and place on the
    // picture never change while it is spelled.
    const Framing& framing() const { return framing_; }

    // What is shown `seconds` after the word began (clamped to 0..duration()).
    SpellingFrame at(float seconds) const;

private:
    Pose endPose(size_t i) const;    // letter i as it stands when its hold ends (J twisted)
    Vec3 endOffset(size_t i) const;  // where the hand stands then
    float movementSeconds(size_t i, float u) const;

    std::string word_;
    float rate_ = 1;
    std::vector<SpelledLetter> letters_;
    float duration_ = 0;
    Framing framing_;
};

// How a repeated still shape is marked: a slide when a finger stands out, a bounce for a closed hand.
Repeat repeatOf(const Pose& pose);

}  // namespace hand
