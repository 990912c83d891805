// The ranking board's glow: the two particle types and their emitter.
#include "scenes/RankingBoardGlow.h"

#include "engine/particles/Particles.h"

namespace quindle::board {

namespace {

// Both types: a disc of 400 around the emitter, the distance (not the area) uniform, which the
// particle engine's disc gives; no gravity, four seconds at most, added light.
eng::ParticleType glowBase() {
    eng::ParticleType t;
    t.width = 128;
    t.height = 128;
    t.shape = eng::ParticleType::Shape::Disc;
    t.radius = 400;
    t.weight = 0;
    t.lifeTime = 4000;
    t.killOutsideScreen = true;
    t.blend = eng::Blend::Additive;
    return t;
}

eng::ParticleType rings() {
    eng::ParticleType t = glowBase();
    t.images = {"gfx_particles/water_ring.png"};
    t.startSpeed = 0;
    t.alphaStart = 0.75f;
    // Fading from birth: the fade-in rate runs the whole life while fadeOut stays 0.
    t.fadeIn = -0.5f;
    t.scaleStart = 0.1f;
    t.scaleVariation = 0.1f;
    t.scaleIn = 2.0f;
    return t;
}

}  // namespace

eng::ParticleType sparkles() {
    eng::ParticleType t = glowBase();
    // sparks1 twice: two chances in three.
    t.images = {"gfx_particles/sparks1.png", "gfx_particles/water_bump.png", "gfx_particles/sparks1.png"};
    t.startSpeed = 0;
    t.speedVariation = 25;  // straight up: the emitter faces up and the direction never varies
    t.alphaStart = 0;
    t.alphaVariation = 0.1f;
    t.fadeIn = 0.2f;
    t.fadeOutDelay = 1000;
    t.fadeOut = -0.5f;
    t.scaleStart = 0.6f;
    t.scaleVariation = 0.3f;
    t.scaleIn = 0.3f;
    t.rotationVariation = 360;
    return t;
}

void setUpEffect(eng::ParticleSystem& system, float cx, float cy) {
    system.createType("Rings", rings());
    system.createType("Sparkles", sparkles());
    system.createEmitter(kEffectEmitter, cx, cy, 0, true);
    system.attach(kEffectEmitter, "Rings", 3, 5000, 0);
    system.attach(kEffectEmitter, "Sparkles", 20, 5000, 0);
    system.start(kEffectEmitter);
}

}  // namespace quindle::board
