// The living particles as parallel arrays in birth order: their per-frame step and their draw runs.
// Private to the particle system.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/particles/Particles.h"

namespace eng::particles_impl {

// What a step reads of a type, packed so the hot loop touches one cache line per type.
struct StepParams {
    float speedChange = 0, gravity = 0;  // gravity: weight x 980
    float scaleIn = 0, scaleOut = 0, scaleOutDelay = 0;
    float fadeIn = 0, fadeOut = 0, fadeOutDelay = 0;
    float rotationChange = 0, lifeTime = 0;
    bool autoOrientation = false, killOutsideScreen = false;
};

// What drawing reads of a type.
struct DrawParams {
    float width = 0, height = 0, anchorY = 0.5f;
    Blend blend = Blend::Normal;
};

struct Bounds {
    float left = -std::numeric_limits<float>::infinity();
    float top = -std::numeric_limits<float>::infinity();
    float right = std::numeric_limits<float>::infinity();
    float bottom = std::numeric_limits<float>::infinity();
};

constexpr uint32_t kNoImage = UINT32_MAX;

struct Birth {
    float x, y, vx, vy, size, alpha, rotation, scale;
    uint32_t type, image;
};

class ParticlePool {
public:
    size_t size() const { return x_.size(); }
    void add(const Birth& b);
    void clear();
    // One step of dtMs for every particle; the dead are removed, the rest keep their order.
    void step(float dtMs, const std::vector<StepParams>& types, const Bounds& bounds);
    // Hands the particles to `sink` in runs of one picture and one blend mode.
    void draw(SpriteSink& sink, const std::vector<DrawParams>& types, const std::vector<std::string>& images) const;

private:
    std::vector<float> x_, y_, vx_, vy_, age_, size_, alpha_, rot_, scale_;
    std::vector<uint32_t> type_, image_;
    std::vector<uint32_t> dead_;           // the last step's deaths, one flag a particle
    mutable std::vector<Sprite> scratch_;  // reused by draw() so drawing allocates only to grow
};

}  // namespace eng::particles_impl
