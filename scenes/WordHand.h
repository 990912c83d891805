// The hand that spells a word on the word-reading screen: a canvas of fixed size and place, the
// word's timeline (hand/Spelling.h) moved on by the frames, and the pose of the moment painted
// whenever what it shows changes.
#pragma once
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "hand/Spelling.h"

namespace quindle {

class WordHand {
public:
    // The canvas, `size` units square, added to `layer` (empty until a word is spelled).
    eng::Canvas* add(eng::Group& layer, float size);
    // Before the canvas is removed with its layer, when the screen goes: the meshes being made
    // ahead are abandoned, and the renderers let go of their meshes and buffers.
    void clear();
    // Whether meshes of a word's letters are being made ahead (on the renderer's own thread).
    static bool building();

    // Spells the word from its first letter.
    void spell(const std::string& word, float lettersPerSecond, bool leftHanded);
    // Nothing shown any more.
    void stop();
    // The word's clock moves on. A slow frame moves it on by at most kLongestStepMs, so that no
    // letter is skipped on a machine that can't keep up: the word then plays slower.
    void advance(double ms);
    static constexpr double kLongestStepMs = 50;

    bool spelling() const { return bool(spelling_); }
    bool finished() const { return spelling_ && elapsedMs_ >= durationMs(); }
    double durationMs() const { return spelling_ ? double(spelling_->duration()) * 1000 : 0; }
    double elapsedMs() const { return elapsedMs_; }
    bool leftHanded() const { return leftHanded_; }
    const hand::Spelling* timeline() const { return spelling_.get(); }
    hand::SpellingFrame frame() const;

private:
    void paint(eng::Canvas& canvas, int pixelWidth, int pixelHeight);
    // What the canvas shows now: changes of it repaint.
    long long shownKey() const;
    double drawnSeconds() const;

    eng::Canvas* canvas_ = nullptr;
    std::unique_ptr<hand::Spelling> spelling_;
    bool leftHanded_ = false;
    double elapsedMs_ = 0;
    long long key_ = -1;
    bool warmed_ = false;  // the word's letters' meshes asked for
};

}  // namespace quindle
