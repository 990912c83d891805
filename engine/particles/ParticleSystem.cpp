// Named particle types and emitters: emission windows, following, sounds and births.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <unordered_map>

#include "engine/core/Console.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticlePool.h"
#include "engine/particles/Particles.h"

namespace eng {

using namespace particles_impl;

namespace {

// A hostile rate or a long stall (a minute in the background) must not eat the memory.
constexpr size_t kMaxParticles = 1'000'000;
// A looping emitter with a tiny cycle and a huge step would otherwise spin; the cycles beyond
// this are dropped, which nobody can see at such rates anyway.
constexpr int kMaxCyclesPerStep = 1000;
// 60 steps of 1000/60 ms at 20 per second must owe 20, not 19.999999.
constexpr double kOweEpsilon = 1e-6;

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

class Emitter {
public:
    struct Attachment {
        uint32_t type;
        double perMs, open, close;  // window in ms since the cycle's start
        double owed = 0;
    };

    float x = 0, y = 0, rotation = 0, scale = 1;
    bool loops = false;
    bool running = false;
    bool soundDue = false;
    SoundId sound = -1;
    int target = -1;   // index of the emitter followed, -1: none
    double time = 0;   // ms since the cycle's start
    double cycle = 0;  // when the last window closes
    std::vector<Attachment> attached;
};

struct TypeInfo {
    ParticleType settings;
    std::vector<uint32_t> images;  // into Impl::images
};

struct ParticleSystem::Impl {
    Random& random;
    Audio* audio;

    std::unordered_map<std::string, uint32_t> typeIndex;
    std::vector<TypeInfo> types;
    std::vector<StepParams> stepParams;
    std::vector<DrawParams> drawParams;

    std::unordered_map<std::string, uint32_t> imageIndex;
    std::vector<std::string> images;

    std::unordered_map<std::string, size_t> emitterIndex;
    std::vector<Emitter> emitters;

    ParticlePool pool;
    Bounds bounds;
    bool overflowReported = false;

    Impl(Random& r, Audio* a) : random(r), audio(a) {}

    Emitter* emitter(const std::string& name, const char* call) {
        auto it = emitterIndex.find(name);
        if (it == emitterIndex.end()) {
            consoleLine(std::string("particles: ") + call + ": no emitter \"" + name + "\"");
            return nullptr;
        }
        return &emitters[it->second];
    }

    uint32_t internImage(const std::string& path) {
        auto [it, added] = imageIndex.try_emplace(path, static_cast<uint32_t>(images.size()));
        if (added) images.push_back(path);
        return it->second;
    }

    void follow();
    void emit(Emitter& e, double dtMs);
    void birth(const Emitter& e, uint32_t type);
    void reportOverflow();
};

void ParticleSystem::Impl::follow() {
    for (Emitter& e : emitters) {
        // Walk to the end of a chain so a follower of a follower is where its leader is this
        // frame; a cycle of followers stops after one lap.
        int t = e.target;
        for (size_t hops = 0; t >= 0 && hops < emitters.size(); ++hops) {
            const Emitter& target = emitters[static_cast<size_t>(t)];
            e.x = target.x;
            e.y = target.y;
            if (target.target < 0) break;
            t = target.target;
        }
    }
}

void ParticleSystem::Impl::emit(Emitter& e, double dtMs) {
    if (e.soundDue) {
        e.soundDue = false;
        if (audio && e.sound >= 0) audio->play(e.sound);
    }
    if (!e.running) return;
    double from = e.time;
    double to = e.time + dtMs;
    for (int cycles = 0;; ++cycles) {
        const double end = std::min(to, e.cycle);
        for (Emitter::Attachment& a : e.attached) {
            const double inside = std::min(end, a.close) - std::max(from, a.open);
            if (inside <= 0) continue;
            a.owed += inside * a.perMs;
            const double whole = std::floor(a.owed + kOweEpsilon);
            a.owed = std::max(0.0, a.owed - whole);
            const size_t room = kMaxParticles - std::min(kMaxParticles, pool.size());
            if (whole > static_cast<double>(room)) reportOverflow();
            const size_t count = static_cast<size_t>(std::min(whole, static_cast<double>(room)));
            for (size_t k = 0; k < count; ++k) birth(e, a.type);
        }
        if (to < e.cycle) {
            e.time = to;
            return;
        }
        // Every window has closed.
        if (!e.loops) {
            e.running = false;
            return;
        }
        if (e.cycle <= 0) {  // nothing to emit, ever: stay running without spinning
            e.time = 0;
            return;
        }
        e.soundDue = true;
        from = 0;
        to -= e.cycle;
        if (cycles >= kMaxCyclesPerStep) to = std::fmod(to, e.cycle);
    }
}

void ParticleSystem::Impl::reportOverflow() {
    if (overflowReported) return;
    consoleLine("particles: more than " + std::to_string(kMaxParticles) + " particles, births dropped");
    overflowReported = true;
}

void ParticleSystem::Impl::birth(const Emitter& e, uint32_t type) {
    const TypeInfo& info = types[type];
    const ParticleType& p = info.settings;
    // The draws are taken only for settings that vary, always in this order, so a seeded run
    // repeats and a type without variation leaves the generator untouched.
    uint32_t image = kNoImage;
    if (info.images.size() == 1) {
        image = info.images[0];
    } else if (info.images.size() > 1) {
        image = info.images[static_cast<size_t>(random.between(0, static_cast<int>(info.images.size()) - 1))];
    }
    double speed = p.startSpeed;
    if (p.speedVariation != 0) speed += random.real() * p.speedVariation;
    speed *= e.scale;
    double direction = e.rotation;
    if (p.directionVariation != 0) direction += (random.real() - 0.5) * p.directionVariation;
    const double theta = direction * std::numbers::pi / 180.0;

    double x = e.x, y = e.y;
    if (p.shape == ParticleType::Shape::Disc && p.radius > 0) {
        const double angle = random.real() * 2 * std::numbers::pi;
        const double distance = random.real() * p.radius * e.scale;
        x += std::cos(angle) * distance;
        y += std::sin(angle) * distance;
    }
    float alpha = p.alphaStart;
    if (p.alphaVariation != 0) alpha += static_cast<float>(random.real() * p.alphaVariation);
    float size = p.scaleStart;
    if (p.scaleVariation != 0) size += static_cast<float>(random.real() * p.scaleVariation);
    float rotation = 0;
    if (p.rotationVariation > 0) rotation = static_cast<float>(random.between(1, p.rotationVariation));
    if (p.autoOrientation && speed != 0) rotation = static_cast<float>(direction);

    pool.add(Birth{static_cast<float>(x), static_cast<float>(y), static_cast<float>(std::sin(theta) * speed),
                   static_cast<float>(-std::cos(theta) * speed), size, alpha, rotation, e.scale, type, image});
}

ParticleSystem::ParticleSystem(Random& random, Audio* audio) : impl_(std::make_unique<Impl>(random, audio)) {}
ParticleSystem::~ParticleSystem() = default;

void ParticleSystem::createType(const std::string& name, const ParticleType& type) {
    Impl& m = *impl_;
    TypeInfo info;
    info.settings = type;
    ParticleType& p = info.settings;
    // Settings from a hostile or broken description: keep the arithmetic finite.
    for (float* v : {&p.width,          &p.height,        &p.startSpeed,
                     &p.speedVariation, &p.speedChange,   &p.directionVariation,
                     &p.weight,         &p.radius,        &p.alphaStart,
                     &p.alphaVariation, &p.fadeIn,        &p.fadeOutDelay,
                     &p.fadeOut,        &p.scaleStart,    &p.scaleVariation,
                     &p.scaleIn,        &p.scaleOutDelay, &p.scaleOut,
                     &p.rotationChange, &p.lifeTime}) {
        *v = finiteOr(*v, 0);
    }
    // Pictures are placed by the anchor inside them; one far outside (16) means "stand on the
    // point", which the lower edge does.
    p.anchorY = std::clamp(finiteOr(p.anchorY, 0.5f), 0.0f, 1.0f);
    if (p.images.empty()) consoleLine("particles: type \"" + name + "\" has no picture; its particles are not drawn");
    for (const std::string& image : p.images) info.images.push_back(m.internImage(image));

    StepParams s;
    s.speedChange = p.speedChange;
    s.gravity = p.weight * 980.0f;
    s.scaleIn = p.scaleIn;
    s.scaleOut = p.scaleOut;
    s.scaleOutDelay = p.scaleOutDelay;
    s.fadeIn = p.fadeIn;
    s.fadeOut = p.fadeOut;
    s.fadeOutDelay = p.fadeOutDelay;
    s.rotationChange = p.rotationChange;
    s.lifeTime = p.lifeTime;
    s.autoOrientation = p.autoOrientation;
    s.killOutsideScreen = p.killOutsideScreen;

    // A new slot even for a name in use: the particles already born point at the old one.
    const auto index = static_cast<uint32_t>(m.types.size());
    m.types.push_back(std::move(info));
    m.stepParams.push_back(s);
    m.drawParams.push_back(DrawParams{p.width, p.height, p.anchorY, p.blend});
    m.typeIndex[name] = index;
}

void ParticleSystem::createEmitter(const std::string& name, float x, float y, float rotation, bool loops) {
    Impl& m = *impl_;
    Emitter fresh;
    fresh.x = finiteOr(x, 0);
    fresh.y = finiteOr(y, 0);
    fresh.rotation = finiteOr(rotation, 0);
    fresh.loops = loops;
    auto [it, added] = m.emitterIndex.try_emplace(name, m.emitters.size());
    // Reusing the slot keeps the followers of a replaced emitter following its successor.
    if (added) m.emitters.push_back(fresh);
    else
        m.emitters[it->second] = fresh;
}

void ParticleSystem::attach(const std::string& emitter, const std::string& type, float ratePerSecond, float durationMs,
                            float delayMs) {
    Impl& m = *impl_;
    Emitter* e = m.emitter(emitter, "attach");
    if (!e) return;
    auto t = m.typeIndex.find(type);
    if (t == m.typeIndex.end()) {
        consoleLine("particles: attach: no particle type \"" + type + "\"");
        return;
    }
    const double rate = std::max(0.0f, finiteOr(ratePerSecond, 0));
    const double open = std::max(0.0f, finiteOr(delayMs, 0));
    const double close = open + std::max(0.0f, finiteOr(durationMs, 0));
    e->attached.push_back(Emitter::Attachment{t->second, rate / 1000.0, open, close});
    e->cycle = std::max(e->cycle, close);
}

bool ParticleSystem::hasEmitter(const std::string& name) const { return impl_->emitterIndex.contains(name); }

void ParticleSystem::setPosition(const std::string& emitter, float x, float y) {
    if (Emitter* e = impl_->emitter(emitter, "setPosition")) {
        e->x = finiteOr(x, e->x);
        e->y = finiteOr(y, e->y);
    }
}

void ParticleSystem::setRotation(const std::string& emitter, float degrees) {
    if (Emitter* e = impl_->emitter(emitter, "setRotation")) e->rotation = finiteOr(degrees, e->rotation);
}

void ParticleSystem::setScale(const std::string& emitter, float scale) {
    if (Emitter* e = impl_->emitter(emitter, "setScale")) e->scale = finiteOr(scale, e->scale);
}

void ParticleSystem::follow(const std::string& follower, const std::string& target) {
    Impl& m = *impl_;
    Emitter* e = m.emitter(follower, "follow");
    if (!e) return;
    if (target.empty()) {
        e->target = -1;
        return;
    }
    auto it = m.emitterIndex.find(target);
    if (it == m.emitterIndex.end()) {
        consoleLine("particles: follow: no emitter \"" + target + "\"");
        return;
    }
    e->target = static_cast<int>(it->second);
}

void ParticleSystem::setSound(const std::string& emitter, SoundId sound) {
    if (Emitter* e = impl_->emitter(emitter, "setSound")) e->sound = sound;
}

void ParticleSystem::start(const std::string& emitter) {
    Emitter* e = impl_->emitter(emitter, "start");
    if (!e) return;
    e->running = true;
    e->soundDue = true;
    e->time = 0;
    for (Emitter::Attachment& a : e->attached) a.owed = 0;
}

void ParticleSystem::stop(const std::string& emitter) {
    if (Emitter* e = impl_->emitter(emitter, "stop")) e->running = false;
}

bool ParticleSystem::running(const std::string& emitter) const {
    auto it = impl_->emitterIndex.find(emitter);
    return it != impl_->emitterIndex.end() && impl_->emitters[it->second].running;
}

void ParticleSystem::setScreenBounds(float left, float top, float right, float bottom) {
    impl_->bounds = Bounds{left, top, right, bottom};
}

void ParticleSystem::update(double dtMs) {
    Impl& m = *impl_;
    if (!std::isfinite(dtMs) || dtMs < 0) dtMs = 0;
    m.follow();
    m.pool.step(static_cast<float>(dtMs), m.stepParams, m.bounds);
    for (Emitter& e : m.emitters) m.emit(e, dtMs);
}

void ParticleSystem::clear() {
    Impl& m = *impl_;
    m.pool.clear();
    m.typeIndex.clear();
    m.types.clear();
    m.stepParams.clear();
    m.drawParams.clear();
    m.imageIndex.clear();
    m.images.clear();
    m.emitterIndex.clear();
    m.emitters.clear();
    m.overflowReported = false;
}

size_t ParticleSystem::particleCount() const { return impl_->pool.size(); }

void ParticleSystem::draw(SpriteSink& sink) const { impl_->pool.draw(sink, impl_->drawParams, impl_->images); }

}  // namespace eng
