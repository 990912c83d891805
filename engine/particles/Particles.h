// Named particle types and emitters; every particle moves on its own once born.
// Content units, y down; rotation in degrees, 0 straight up, positive clockwise.
// Main thread only. Owns no textures: drawing goes through a SpriteSink (the renderer's adapter).
#pragma once
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/Audio.h"
#include "core/Blend.h"

namespace eng {

class Random;

struct ParticleType {
    std::vector<std::string> images;  // resource paths; one picked uniformly at each birth
    float width = 0, height = 0;      // picture size at scale 1, content units
    float startSpeed = 0, speedVariation = 0, speedChange = 0;
    float directionVariation = 0;     // degrees, spread evenly to both sides
    float weight = 0;                 // x 980 units/s^2, positive pulls down
    enum class Shape { Point, Disc } shape = Shape::Point;
    float radius = 0;                 // disc radius (x emitter scale)
    float alphaStart = 1, fadeIn = 0, fadeOutDelay = 0, fadeOut = 0;
    float scaleStart = 1, scaleVariation = 0, scaleIn = 0, scaleOutDelay = 0, scaleOut = 0;
    int rotationVariation = 0;        // turn at birth: whole degrees 1..this (0: no turn)
    float rotationChange = 0;         // degrees per second
    bool autoOrientation = false;
    float lifeTime = 1000;            // ms
    bool killOutsideScreen = true;
    Blend blend = Blend::Normal;
    float anchorY = 0.5f;             // fraction of the picture's height from its top edge
};

struct Sprite {
    float x, y;          // the particle's position (the anchor point)
    float width, height; // drawn size
    float anchorY;       // as in ParticleType, already clamped into [0, 1]
    float rotation;      // degrees, clockwise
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

    void createType(const std::string& name, const ParticleType& type);
    void createEmitter(const std::string& name, float x, float y, float rotation, bool loops);
    void attach(const std::string& emitter, const std::string& type, float ratePerSecond,
                float durationMs, float delayMs);
    bool hasEmitter(const std::string& name) const;
    void setPosition(const std::string& emitter, float x, float y);
    void setRotation(const std::string& emitter, float degrees);
    void setScale(const std::string& emitter, float scale);
    // At every step the follower takes the target's position (not its rotation).
    void follow(const std::string& follower, const std::string& target);
    // Played once on a free channel at the first step after each start.
    void setSound(const std::string& emitter, SoundId sound);
    void start(const std::string& emitter);
    void stop(const std::string& emitter);
    bool running(const std::string& emitter) const;

    // Particles die when their position leaves this rectangle (content units).
    void setScreenBounds(float left, float top, float right, float bottom);

    // Advances every emitter and particle by dtMs of elapsed time.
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
