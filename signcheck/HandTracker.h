// Finds a hand in camera frames and gives its 21 landmarks, frame after frame. Until it has a
// hand, a frame is looked at in the guide region (where the screen asks the learner to hold the
// hand), then over the whole picture by the palm detector; once it has one, each frame looks
// again only where the last frame's landmarks put the hand, as a tracker does. Runs on the
// caller's thread, synchronously; OpenCV stays inside the library.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "signcheck/HandPoints.h"
#include "signcheck/SignJudge.h"

namespace signcheck {

struct Hand {
    // In pixels of the frame: x right, y down; z the depth in the same scale, smaller toward the
    // camera, relative to the wrist.
    Landmarks image;
    // In millimetres, centred on the hand, in the signer's frame: x toward the signer's left
    // (the right of an unmirrored camera picture), y up, z toward the camera.
    Landmarks world;
    // The landmark network's own belief that a hand is in its crop, 0 to 1.
    float presence = 0;
    // The palm detector's score, when this frame had to look for the palm; else 0.
    float palmScore = 0;
    // The frame the hand was seen in, in pixels (0: not known).
    int frameW = 0, frameH = 0;
};

// Whether a hand sits in its frame so that its shape can be judged: nothing when it does, else
// what the learner should do (move back, come closer, bring the whole hand into the picture).
std::optional<Correction::Kind> placementProblem(const Hand& hand);

// The picture's points in the signer's frame (x to the picture's right, y up, z toward the
// camera), in pixels: the network's landmarks in the picture plane, which it reads more surely
// than its metric ones (a drawn or foreshortened hand's world points squeeze its bends).
inline Landmarks signerFrame(const Landmarks& image) {
    Landmarks out;
    for (int i = 0; i < kLandmarks; ++i) out[i] = {image[i].x, -image[i].y, -image[i].z};
    return out;
}

// A rotated square of the frame, in pixels; rotation in radians, clockwise on the picture.
struct Region {
    float cx = 0, cy = 0, size = 0, rotation = 0;
};

class HandTracker {
public:
    // `modelDir` holds hand_landmark.onnx and palm_detection.onnx. nullptr with `error` set when
    // either can't be read.
    static std::unique_ptr<HandTracker> open(const std::string& modelDir, std::string& error);
    virtual ~HandTracker() = default;

    // The hand in the next frame (packed 8-bit RGB rows), or nothing when no hand is seen.
    virtual std::optional<Hand> track(const uint8_t* rgb, int w, int h) = 0;
    // The landmarks of the hand within `region` alone, without the palm detector and without
    // tracking (a guide outline on screen, or a test).
    virtual std::optional<Hand> lookIn(const uint8_t* rgb, int w, int h, const Region& region) = 0;
    // Forgets the hand: the next frame looks for it again.
    virtual void reset() = 0;
    // Where to look first for a hand not yet found (none: the palm detector alone). The palm
    // detector misses drawn hands and hands held side-on more often than the landmark network
    // does once it is given the right square.
    virtual void setGuide(std::optional<Region> guide) = 0;
    // Where the next frame will look, when tracking.
    virtual std::optional<Region> tracked() const = 0;
};

// How many threads the networks may use (OpenCV's own pool; 0: as many as there are cores).
void setInferenceThreads(int n);

// A hand whose landmarks span more than this share of the picture's height or width, or whose
// palm is longer than kNearPalmShare of its height, is too near; one whose palm (wrist to middle knuckle) is shorter
// than this share of the height, too far (a hand held in the guide box spans about half the height, its palm a fifth).
constexpr float kNearShare = 0.85f;
constexpr float kNearPalmShare = 0.5f;
constexpr float kFarShare = 0.06f;

// Below this presence the landmarks are taken as no hand and tracking stops.
constexpr float kMinPresence = 0.5f;

}  // namespace signcheck
