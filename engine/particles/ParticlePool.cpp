// The particles' step and their hand-over to the renderer in runs.
#include "particles/ParticlePool.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace eng::particles_impl {

namespace {
constexpr float kMinSize = 0.001f;
constexpr float kDegPerRad = 57.29577951308232f;

// atan2 in degrees, within 0.0002 degrees of the exact one: libm's atan2f took half the time of
// a step of sparks, which all turn along their flight. Not for (0, 0).
inline float atan2Deg(float y, float x) {
    const float ax = std::fabs(x), ay = std::fabs(y);
    const float z = ax > ay ? ay / ax : ax / ay;
    const float s = z * z;
    float r = z * (0.99997726f +
                   s * (-0.33262347f + s * (0.19354346f + s * (-0.11643287f + s * (0.05265332f + s * -0.01172120f)))));
    if (ay > ax) r = 1.57079637f - r;
    if (x < 0) r = 3.14159274f - r;
    if (y < 0) r = -r;
    return r * kDegPerRad;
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
    const float t = dtMs / 1000.0f;
    const size_t n = x_.size();
    // Raw pointers: the loop reads slot i and writes slot w <= i, which the compiler cannot prove
    // harmless through vector accessors.
    float* __restrict x = x_.data();
    float* __restrict y = y_.data();
    float* __restrict vx = vx_.data();
    float* __restrict vy = vy_.data();
    float* __restrict age = age_.data();
    float* __restrict size = size_.data();
    float* __restrict alpha = alpha_.data();
    float* __restrict rot = rot_.data();
    float* __restrict scale = scale_.data();
    uint32_t* __restrict type = type_.data();
    uint32_t* __restrict image = image_.data();
    const StepParams* params = types.data();

    size_t w = 0;
    for (size_t i = 0; i < n; ++i) {
        const StepParams& p = params[type[i]];
        const float px = x[i] + vx[i] * t;
        const float py = y[i] + vy[i] * t;
        float pvx = vx[i] + vx[i] * p.speedChange * t;
        float pvy = vy[i] + vy[i] * p.speedChange * t;
        pvy += p.gravity * t;
        const float a = age[i] + dtMs;
        // A phase switch is judged on the age at the step's end, so a delay of 1 ms means
        // "from the first step on".
        const float s = size[i] + ((p.scaleOut != 0 && a > p.scaleOutDelay) ? p.scaleOut : p.scaleIn) * t;
        float r;
        if (p.autoOrientation) {
            r = (pvx != 0 || pvy != 0) ? atan2Deg(pvx, -pvy) : rot[i];
        } else {
            r = rot[i] + p.rotationChange * t;
        }
        float o = alpha[i] + ((p.fadeOut != 0 && a > p.fadeOutDelay) ? p.fadeOut : p.fadeIn) * t;
        o = std::min(o, 1.0f);

        const bool outside = px < bounds.left || px > bounds.right || py < bounds.top || py > bounds.bottom;
        // Written as "!(alive)" so that a NaN from hostile settings kills instead of lingering.
        const bool alive = a < p.lifeTime && s >= kMinSize && o >= 0 && !(p.killOutsideScreen && outside);
        if (!alive) continue;
        x[w] = px;
        y[w] = py;
        vx[w] = pvx;
        vy[w] = pvy;
        age[w] = a;
        size[w] = s;
        alpha[w] = o;
        rot[w] = r;
        if (w != i) {  // fields a step never changes move only once something before has died
            scale[w] = scale[i];
            type[w] = type[i];
            image[w] = image[i];
        }
        ++w;
    }
    for (auto* v : {&x_, &y_, &vx_, &vy_, &age_, &size_, &alpha_, &rot_, &scale_}) v->resize(w);
    type_.resize(w);
    image_.resize(w);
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
