// Named particle types and emitters; every particle moves on its own once born.
// Content units, y down; rotation in degrees, 0 straight up, positive clockwise.
// Main thread only. Owns no textures: drawing goes through a SpriteSink (the renderer's adapter).
#pragma once
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/Audio.h"
#include "engine/core/Blend.h"

namespace eng {

class Random;

// A particle's step of t seconds, in this order: position += velocity t; velocity += velocity
// speedChange t; vy += weight 980 t; size += scaleIn t, or scaleOut t once the age at the step's end
// is past scaleOutDelay (never while scaleOut is 0); the turn by rotationChange t, or along the
// motion; opacity like size with fadeIn, fadeOutDelay and fadeOut, never above 1. Then it dies at
// age >= lifeTime, size < 0.001, opacity < 0, or outside the screen with killOutsideScreen.
// The emitter's scale at birth multiplies the speed, the disc radius and the drawn size.
struct ParticleType {
    std::vector<std::string> images;  // resource paths; one picked uniformly at each birth
    float width = 0, height = 0;      // picture size at scale 1, content units
    float startSpeed = 0, speedVariation = 0, speedChange = 0;
    float directionVariation = 0;  // degrees, spread evenly to both sides
    float weight = 0;              // x 980 units/s^2, positive pulls down
    enum class Shape { Point, Disc } shape = Shape::Point;
    float radius = 0;                          // disc radius (x emitter scale)
    float alphaStart = 1, alphaVariation = 0;  // opacity at birth: start + uniform 0..variation
    float fadeIn = 0, fadeOutDelay = 0, fadeOut = 0;
    float scaleStart = 1, scaleVariation = 0, scaleIn = 0, scaleOutDelay = 0, scaleOut = 0;
    int rotationVariation = 0;  // turn at birth: whole degrees 1..this (0: no turn)
    float rotationChange = 0;   // degrees per second
    bool autoOrientation = false;
    float lifeTime = 1000;  // ms
    bool killOutsideScreen = true;
    Blend blend = Blend::Normal;
    float anchorY = 0.5f;  // fraction of the picture's height from its top edge;
                           // clamped into [0, 1], so 16 puts the lower edge on the point
};

struct Sprite {
    float x, y;           // the particle's position (the anchor point)
    float width, height;  // drawn size
    float anchorY;        // as in ParticleType, already clamped into [0, 1]
    float rotation;       // degrees, clockwise
    float alpha;
};

// Receives the particles in birth order, in runs that share a picture and a blend mode.
class SpriteSink {
public:
    virtual ~SpriteSink() = default;
    virtual void sprites(const std::string& image, Blend blend, std::span<const Sprite> run) = 0;
};

class Emitter;  // defined by the implementation

class ParticleSystem {
public:
    // `audio` may be null (no sounds). `random` drives every variation.
    ParticleSystem(Random& random, Audio* audio);
    ~ParticleSystem();

    // Unknown names in any call give a console line and change nothing. Creating a type or an
    // emitter under a name in use replaces it for later calls; born particles keep their settings.
    void createType(const std::string& name, const ParticleType& type);
    void createEmitter(const std::string& name, float x, float y, float rotation, bool loops);
    // Each start opens a window from start + delay to start + delay + duration; a step owes
    // rate x (the part of the step inside the window) particles, born whole, the fraction carried
    // on. When every window has closed, a looping emitter begins a new cycle, any other one stops.
    void attach(const std::string& emitter, const std::string& type, float ratePerSecond, float durationMs,
                float delayMs);
    bool hasEmitter(const std::string& name) const;
    void setPosition(const std::string& emitter, float x, float y);
    void setRotation(const std::string& emitter, float degrees);
    void setScale(const std::string& emitter, float scale);
    // At every step the follower takes the target's position (not its rotation); an empty
    // target ends the following.
    void follow(const std::string& follower, const std::string& target);
    // Played once on a free channel at the first step after each start (a looping emitter's new
    // cycle counts as a start), even when the emitter has been stopped again before that step.
    void setSound(const std::string& emitter, SoundId sound);
    // Starting a running emitter starts it over. Stopping closes its windows at once; the
    // particles already born live on.
    void start(const std::string& emitter);
    void stop(const std::string& emitter);
    bool running(const std::string& emitter) const;

    // Particles die when their position leaves this rectangle (content units). Until it is set,
    // no position counts as outside.
    void setScreenBounds(float left, float top, float right, float bottom);

    // Advances every emitter and particle by dtMs of elapsed time: followers take their targets'
    // positions, the living particles take one step, then the emitters give birth (so a newborn is
    // drawn once where it was born before it moves).
    void update(double dtMs);
    // Removes every particle, type and emitter.
    void clear();

    size_t particleCount() const;
    void draw(SpriteSink& sink) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace eng
