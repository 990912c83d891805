// The challenge's three particle types and three emitters, made in the order the screen needs
// them: the fuse's pair first, then the explosion.
#include "scenes/ChallengeEffects.h"

#include "engine/audio/Audio.h"
#include "engine/particles/Particles.h"

namespace quindle {
namespace {

eng::ParticleType sparks() {
    eng::ParticleType t;
    t.images = {"images/spark.png"};
    t.width = 6, t.height = 24;
    t.startSpeed = 150;
    t.directionVariation = 90;
    t.shape = eng::ParticleType::Shape::Disc, t.radius = 2;
    t.alphaStart = 1;
    t.fadeOutDelay = 1, t.fadeOut = -2;
    t.scaleOutDelay = 1, t.scaleOut = -2;
    t.autoOrientation = true;
    t.lifeTime = 500;
    t.killOutsideScreen = true;
    t.blend = eng::Blend::Additive;
    return t;
}

eng::ParticleType smoke() {
    eng::ParticleType t;
    t.images = {"images/smoke.png"};
    t.width = t.height = 128;
    t.startSpeed = 50, t.speedVariation = 25, t.speedChange = -0.5f;
    t.weight = -0.03f;
    t.alphaStart = 0, t.fadeIn = 1, t.fadeOutDelay = 500, t.fadeOut = -0.5f;
    t.scaleStart = 0.1f, t.scaleVariation = 0.75f, t.scaleIn = 0.64f;
    t.scaleOutDelay = 3000, t.scaleOut = -0.01f;
    // Each puff turns about its own centre, which starts on the spark: the smoke rises from it.
    t.rotationVariation = 360, t.rotationChange = 20;
    t.lifeTime = 4000;
    return t;
}

eng::ParticleType fire() {
    eng::ParticleType t;
    t.images = {"images/flame.png"};
    t.width = t.height = 128;
    t.startSpeed = 0, t.speedVariation = 25, t.speedChange = 1;
    t.weight = -0.02f;
    t.alphaStart = 0.1f, t.fadeIn = 3, t.fadeOutDelay = 500, t.fadeOut = -1.5f;
    t.scaleStart = 0.05f, t.scaleVariation = 0.5f, t.scaleIn = 0.5f;
    t.scaleOutDelay = 1500, t.scaleOut = -0.75f;
    t.rotationVariation = 360, t.rotationChange = 30;
    t.lifeTime = 2000;
    t.killOutsideScreen = true;
    t.blend = eng::Blend::Additive;
    return t;
}

// The bang is decoded once per audio service, not once per game: every game makes its effects
// anew, and a decoded sound stays in the service for the whole run.
eng::SoundId explosionSound(eng::Audio& audio) {
    static eng::Audio* loadedBy = nullptr;
    static eng::SoundId id = -1;
    if (loadedBy != &audio || id < 0) {
        id = audio.load("music/explosion2.aac");
        loadedBy = &audio;
    }
    return id;
}

}  // namespace

void create_effects(eng::ParticleSystem& ps, eng::Audio& audio, float w, float h) {
    ps.createType("Sparks", sparks());
    ps.createType("Smoke", smoke());

    ps.createEmitter("SparkEmitter", 0, 0, 0, true);
    ps.createEmitter("SmokeEmitter", 0, 0, 0, true);
    ps.attach("SparkEmitter", "Sparks", 20, 99999, 0);
    ps.attach("SmokeEmitter", "Smoke", 1, 99999, 0);
    ps.setRotation("SparkEmitter", 60);
    ps.follow("SmokeEmitter", "SparkEmitter");

    ps.createEmitter("GroundEmitter1", w / 2, h - 20, 0, false);
    ps.createType("Fire", fire());
    ps.attach("GroundEmitter1", "Fire", 10, 500, 0);
    ps.attach("GroundEmitter1", "Sparks", 20, 200, 0);
    ps.attach("GroundEmitter1", "Smoke", 10, 200, 0);

    ps.setSound("GroundEmitter1", explosionSound(audio));
}

}  // namespace quindle
