// The ranking board's glow: rings and sparkles from one looping emitter at the screen's centre.
// For RankingBoard.cpp and the board's tests.
#pragma once

namespace eng {
class ParticleSystem;
struct ParticleType;
}  // namespace eng

namespace quindle::board {

inline constexpr const char* kEffectEmitter = "E1";

// Creates the "Rings" and "Sparkles" types and the emitter "E1" at (cx, cy) facing up, both
// types attached for 5000 ms from the start, and starts it.
void setUpEffect(eng::ParticleSystem& system, float cx, float cy);

// The "Sparkles" type as setUpEffect creates it.
eng::ParticleType sparkles();

}  // namespace quindle::board
