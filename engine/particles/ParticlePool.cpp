// The particles' step and their hand-over to the renderer in runs.
#include "engine/particles/ParticlePool.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>

namespace eng::particles_impl {

namespace {
constexpr float kMinSize = 0.001f;
constexpr float kDegPerRad = 57.29577951308232f;
constexpr float kNever = std::numeric_limits<float>::infinity();

// atan2 in degrees, within 0.0002 degrees of the exact one: libm's atan2f took half the time of
// a step of sparks, which all turn along their flight. Written with selects only, so the step's
// loop stays one vector loop. Not for (0, 0).
inline float atan2Deg(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float z = std::min(ax, ay) / std::max(ax, ay);
    const float s = z * z;
    float r = z * (0.99997726f +
                   s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    r = ay > ax ? std::numbers::pi_v<float> / 2 - r : r;
    r = x < 0 ? std::numbers::pi_v<float> - r : r;
    r = y < 0 ? -r : r;
    return r * kDegPerRad;
}

// One step of n particles, all of one type, in place, marking the dead. The type's choices are made once for the span,
// so the loop has no branch and the compiler turns it into vector code. The arrays are parameters marked __restrict,
// the one form in which the compiler takes them not to overlap (it ignores the mark on members, and would need a
// run-time check per pair).
template <bool kAlongMotion>
void stepSpan(size_t n, float* __restrict x, float* __restrict y, float* __restrict vx_, float* __restrict vy_,
              float* __restrict age, float* __restrict size, float* __restrict alpha, float* __restrict rot,
              uint32_t* __restrict dead, const StepParams& p, float dtMs, const Bounds& bounds) {
    const float t = dtMs / 1000.0f;
    // Every setting in a local: the compiler then needs no proof that the stores below leave them be.
    const float speedChange = p.speedChange, gravity = p.gravity, rotationChange = p.rotationChange;
    const float scaleIn = p.scaleIn, scaleOut = p.scaleOut, fadeIn = p.fadeIn, fadeOut = p.fadeOut;
    const float lifeTime = p.lifeTime;
    // No switch to the out phase (a rate of 0) is a switch that never comes: every condition in
    // the loop is then a compare of floats, which vectorises where a bool setting mixed in does not.
    const float scaleSwitch = scaleOut != 0 ? p.scaleOutDelay : kNever;
    const float fadeSwitch = fadeOut != 0 ? p.fadeOutDelay : kNever;
    // A type that lives on outside the screen sees a screen without end: no position is outside
    // it, not even a NaN, just as when the test is skipped.
    const bool kills = p.killOutsideScreen;
    const float left = kills ? bounds.left : -kNever, right = kills ? bounds.right : kNever;
    const float top = kills ? bounds.top : -kNever, bottom = kills ? bounds.bottom : kNever;
    for (size_t i = 0; i < n; ++i) {
        const float vx = vx_[i], vy = vy_[i];
        const float px = x[i] + vx * t;
        const float py = y[i] + vy * t;
        const float pvx = vx + vx * speedChange * t;
        const float pvy = vy + vy * speedChange * t + gravity * t;
        const float a = age[i] + dtMs;
        // A phase switch is judged on the age at the step's end, so a delay of 1 ms means
        // "from the first step on".
        const float s = size[i] + (a > scaleSwitch ? scaleOut : scaleIn) * t;
        const float turn = rot[i];
        float r;
        if constexpr (kAlongMotion) {
            // At rest it keeps its turn (as nested selects: a mask of two compares defeats the
            // vectoriser).
            const float along = atan2Deg(pvx, -pvy);
            r = pvx != 0 ? along : pvy != 0 ? along : turn;
        } else {
            r = turn + rotationChange * t;
        }
        const float fading = alpha[i] + (a > fadeSwitch ? fadeOut : fadeIn) * t;
        const float o = std::min(fading, 1.0f);
        // Each test asks "alive?", so that a NaN from hostile settings kills instead of lingering.
        // The opacity is tested before its cap at 1, which gives the same answer and keeps the
        // compiler from merging the cap into the test in a form it cannot vectorise.
        const bool died = !(a < lifeTime) | !(s >= kMinSize) | !(fading >= 0) | (px < left) | (px > right) |
                          (py < top) | (py > bottom);
        x[i] = px;
        y[i] = py;
        vx_[i] = pvx;
        vy_[i] = pvy;
        age[i] = a;
        size[i] = s;
        alpha[i] = o;
        rot[i] = r;
        dead[i] = died ? 1u : 0u;
    }
}

// Moves the living of `v` down over the dead, keeping their order: every element is written to
// the next free slot and the slot advances only for the living, so no branch decides a copy.
template <class T>
void compact(std::vector<T>& v, const uint32_t* dead, size_t from) {
    T* d = v.data();
    size_t w = from;
    for (size_t i = from; i < v.size(); ++i) {
        d[w] = d[i];
        w += 1 - dead[i];
    }
    v.resize(w);
}
}  // namespace

void ParticlePool::add(const Birth& b) {
    // push_back grows geometrically, and compaction only shrinks the size, never the capacity,
    // so a steady stream of births stops allocating once the peak population has been reached.
    x_.push_back(b.x);
    y_.push_back(b.y);
    vx_.push_back(b.vx);
    vy_.push_back(b.vy);
    age_.push_back(0);
    size_.push_back(b.size);
    alpha_.push_back(std::min(b.alpha, 1.0f));
    rot_.push_back(b.rotation);
    scale_.push_back(b.scale);
    type_.push_back(b.type);
    image_.push_back(b.image);
}

void ParticlePool::clear() {
    for (auto* v : {&x_, &y_, &vx_, &vy_, &age_, &size_, &alpha_, &rot_, &scale_}) v->clear();
    type_.clear();
    image_.clear();
}

void ParticlePool::step(float dtMs, const std::vector<StepParams>& types, const Bounds& bounds) {
    const size_t n = x_.size();
    dead_.resize(n);
    // Particles are born in runs of one type (an emitter's births in a step): each run is one
    // vector loop with its type's settings fixed.
    for (size_t begin = 0; begin < n;) {
        const uint32_t type = type_[begin];
        size_t end = begin + 1;
        while (end < n && type_[end] == type) ++end;
        const StepParams& p = types[type];
        auto* step = p.autoOrientation ? &stepSpan<true> : &stepSpan<false>;
        const size_t b = begin;
        step(end - b, &x_[b], &y_[b], &vx_[b], &vy_[b], &age_[b], &size_[b], &alpha_[b], &rot_[b], &dead_[b], p, dtMs,
             bounds);
        begin = end;
    }
    // A count of the dead kept inside the loop would stop it vectorising; finding the first one
    // afterwards costs a fraction of the step.
    const size_t first = size_t(std::find(dead_.begin(), dead_.end(), 1u) - dead_.begin());
    if (first == n) return;
    for (auto* v : {&x_, &y_, &vx_, &vy_, &age_, &size_, &alpha_, &rot_, &scale_}) compact(*v, dead_.data(), first);
    compact(type_, dead_.data(), first);
    compact(image_, dead_.data(), first);
}

void ParticlePool::draw(SpriteSink& sink, const std::vector<DrawParams>& types,
                        const std::vector<std::string>& images) const {
    const size_t n = x_.size();
    scratch_.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const DrawParams& d = types[type_[i]];
        const float k = std::max(size_[i] * scale_[i], 0.0f);
        scratch_[i] =
            Sprite{x_[i], y_[i], k * d.width, k * d.height, d.anchorY, rot_[i], std::clamp(alpha_[i], 0.0f, 1.0f)};
    }
    size_t begin = 0;
    while (begin < n) {
        const uint32_t img = image_[begin];
        const Blend blend = types[type_[begin]].blend;
        size_t end = begin + 1;
        while (end < n && image_[end] == img && types[type_[end]].blend == blend) ++end;
        if (img != kNoImage) {
            sink.sprites(images[img], blend, std::span<const Sprite>(scratch_.data() + begin, end - begin));
        }
        begin = end;
    }
}

}  // namespace eng::particles_impl
