// The challenge's particle effects: the fuse's sparks and smoke, and the explosion.
#pragma once

namespace eng {
class Audio;
class ParticleSystem;
}  // namespace eng

namespace quindle {

// Creates the types "Sparks", "Smoke" and "Fire" and the emitters "SparkEmitter" (looping, turned
// 60 degrees), "SmokeEmitter" (looping, following the spark) and "GroundEmitter1" (once, with the
// explosion's sound) in `system`, for a content area of w x h. Nothing is started.
void create_effects(eng::ParticleSystem& system, eng::Audio& audio, float w, float h);

}  // namespace quindle
