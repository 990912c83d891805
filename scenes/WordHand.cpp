#include "scenes/WordHand.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <thread>

namespace quindle {
namespace {

// A held shape is drawn from a mesh made once per letter and kept; a shape in between two
// letters is new each time, so it is made coarser and drawn at half the size: it is on screen
// for a frame or two while the hand moves.
constexpr float kStillCell = 2.0f, kMovingCell = 4.0f;
// The poses drawn between two letters: the move is shown in this many steps however slow it is,
// which bounds the meshes made per letter.
constexpr int kMoveSteps = 8;

int threads() { return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)); }

// One renderer for the held shapes (its meshes kept while the screen is open, so a word's letters
// are made once) and one for the shapes in between; main thread only. Both let go of their meshes
// and buffers when the screen goes.
hand::HandRenderer& stillRenderer() {
    static hand::HandRenderer r(threads());
    return r;
}
hand::HandRenderer& movingRenderer() {
    static hand::HandRenderer r(threads());
    return r;
}

}  // namespace

eng::Canvas* WordHand::add(eng::Group& layer, float size) {
    canvas_ = layer.add<eng::Canvas>(size, size);
    canvas_->subject = "spelling hand";
    canvas_->setPainter([this](eng::Canvas& c, int w, int h) { paint(c, w, h); });
    return canvas_;
}

void WordHand::clear() {
    canvas_ = nullptr;
    spelling_.reset();
    stillRenderer().release();
    movingRenderer().release();
}

bool WordHand::building() { return stillRenderer().preparing(); }

void WordHand::spell(const std::string& word, float lettersPerSecond, bool leftHanded) {
    spelling_ = std::make_unique<hand::Spelling>(word, lettersPerSecond);
    leftHanded_ = leftHanded;
    elapsedMs_ = 0;
    warmed_ = false;
    key_ = shownKey();
    if (canvas_) {
        canvas_->mirrored = leftHanded;
        canvas_->invalidate();
    }
}

void WordHand::stop() {
    spelling_.reset();
    elapsedMs_ = 0;
    key_ = -1;
    if (canvas_) canvas_->invalidate();
}

hand::SpellingFrame WordHand::frame() const {
    return spelling_ ? spelling_->at(float(elapsedMs_ / 1000)) : hand::SpellingFrame{};
}

void WordHand::advance(double ms) {
    if (!spelling_ || finished()) return;
    elapsedMs_ = std::min(elapsedMs_ + std::clamp(ms, 0.0, kLongestStepMs), durationMs());
    const long long key = shownKey();
    if (key == key_) return;
    key_ = key;
    if (canvas_) canvas_->invalidate();
}

double WordHand::drawnSeconds() const {
    const double s = elapsedMs_ / 1000;
    const hand::SpellingFrame f = spelling_->at(float(s));
    if (f.phase != hand::SpellingFrame::Phase::Move) return s;
    const auto& letters = spelling_->letters();
    const float from = letters[size_t(f.letter)].end, to = letters[size_t(f.letter) + 1].start;
    return from + (to - from) * std::round(f.t * kMoveSteps) / kMoveSteps;
}

long long WordHand::shownKey() const {
    if (!spelling_) return -1;
    const hand::SpellingFrame f = spelling_->at(float(drawnSeconds()));
    // J and Z move on the kept mesh: every frame of their movement is drawn.
    const long long sub = f.phase == hand::SpellingFrame::Phase::Movement ? std::lround(f.t * 1000)
                          : f.phase == hand::SpellingFrame::Phase::Move   ? std::lround(f.t * kMoveSteps)
                                                                          : (f.t >= 1 ? 1 : 0);
    return ((f.letter * 3LL + int(f.phase)) * 2000 + sub) * 2 + (finished() ? 1 : 0);
}

void WordHand::paint(eng::Canvas& canvas, int pixelWidth, int pixelHeight) {
    if (!spelling_) {
        canvas.setPixels(1, 1, {0, 0, 0, 0});
        return;
    }
    hand::View view;
    view.leftHanded = leftHanded_;
    hand::DrawOptions options;
    options.trail = false;
    options.supersample = 1;
    hand::Picture picture;
    if (!warmed_) {
        // The word's letters' meshes made ahead on the renderer's own thread, in the order they
        // come, while the first shapes are shown.
        std::set<char> asked;
        std::vector<const hand::Pose*> poses;
        for (const hand::SpelledLetter& l : spelling_->letters())
            if (asked.insert(l.letter).second) poses.push_back(l.pose);
        stillRenderer().prepare(poses, kStillCell);
        warmed_ = true;
    }
    const hand::SpellingFrame f = spelling_->at(float(drawnSeconds()));
    const int size = std::max(1, std::min(pixelWidth, pixelHeight));
    options.seconds = f.seconds;
    const bool between = f.phase == hand::SpellingFrame::Phase::Move &&
                         spelling_->letters()[size_t(f.letter) + 1].repeat == hand::Repeat::None;
    if (between) {
        options.meshCell = kMovingCell;
        movingRenderer().draw(f.pose, view, f.framing, std::max(1, size / 2), picture, options);
    } else {
        options.meshCell = kStillCell;
        options.supersample = finished() ? 2 : 1;  // the last shape, at rest, finely
        stillRenderer().draw(f.pose, view, f.framing, size, picture, options);
    }
    canvas.setPixels(picture.width, picture.height, std::move(picture.rgba));
}

}  // namespace quindle
