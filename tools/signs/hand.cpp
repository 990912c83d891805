// Renders the ASL sign pictures from one parametric hand model.
//
// The hand is a set of smooth signed-distance capsules (four fingers of three
// phalanges, a thumb of metacarpal and two phalanges) blended into a rounded
// palm and a wrist. Each sign is one row of poses.txt; the renderer sphere-
// traces an orthographic view, shades it in a soft cartoon style, draws
// outlines from depth and part discontinuities, adds a white sticker halo and
// any motion arrow, and writes raw RGBA.
//
// Model space: the viewer looks along -z at a right hand; with no rotation the
// palm faces the viewer (+z), the fingers point up (+y) and the thumb is on the
// viewer's right (+x), as a right hand held palm-forward is seen from opposite.
//
// Usage: hand POSES_FILE SIGN SIZE OUT.rgba
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr float kPi = 3.14159265f;

struct V3 {
    float x = 0, y = 0, z = 0;
};
V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V3 operator*(V3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V3 cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
float len(V3 a) { return std::sqrt(dot(a, a)); }
V3 norm(V3 a) { return a * (1.0f / std::max(1e-9f, len(a))); }
float rad(float deg) { return deg * kPi / 180.0f; }
float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }
float smoothstep(float a, float b, float x) {
    float t = clamp01((x - a) / (b - a));
    return t * t * (3 - 2 * t);
}

// Rotation of v about a unit axis by an angle (Rodrigues).
V3 rotate(V3 v, V3 axis, float deg) {
    float c = std::cos(rad(deg)), s = std::sin(rad(deg));
    return v * c + cross(axis, v) * s + axis * (dot(axis, v) * (1 - c));
}

// Polynomial smooth minimum: blends two surfaces over a width k.
float smin(float a, float b, float k) {
    if (k <= 0) return std::min(a, b);
    float h = clamp01(0.5f + 0.5f * (b - a) / k);
    return b + (a - b) * h - k * h * (1 - h);
}

enum Part { kIndex, kMiddle, kRing, kPinky, kThumb, kPalm, kArm, kParts };

struct Capsule {
    V3 a, b;
    float ra, rb;
    Part part;
    bool distal;  // carries a nail
    V3 dorsal;    // back-of-finger direction, for the nail
};

float capsule_dist(const Capsule& c, V3 p, float* t_out) {
    V3 ab = c.b - c.a, ap = p - c.a;
    float t = clamp01(dot(ap, ab) / dot(ab, ab));
    if (t_out) *t_out = t;
    return len(ap - ab * t) - (c.ra + (c.rb - c.ra) * t);
}

// ------------------------------------------------------------------ poses

struct FingerPose {
    float mcp = 0, pip = 0, dip = 0;  // flexion toward the palm, degrees
    float spread = 0;                 // abduction in the palm plane, degrees, + toward the thumb
    float lift = 0;                   // extra offset toward the viewer (crossing R), model units
};

struct ThumbPose {
    V3 mcp;   // thumb knuckle (end of the metacarpal)
    V3 tip;   // where the thumb's tip centre goes
    V3 pole;  // direction the thumb bends toward
};

struct Pose {
    std::string sign;
    FingerPose finger[4];
    ThumbPose thumb;
    float roll = 0, pitch = 0, yaw = 0, spin = 0;  // view rotations, degrees
    std::string motion = "-";
    std::string thumb_spec;
};

// Hand dimensions (model units, about 1 cm).
struct FingerGeom {
    V3 base;
    float len[3];
    float r0, r1;
};
const FingerGeom kFingers[4] = {
    {{2.85f, 8.9f, 0.0f}, {4.0f, 2.4f, 2.0f}, 0.95f, 0.80f},
    {{0.95f, 9.2f, 0.0f}, {4.4f, 2.8f, 2.1f}, 0.98f, 0.82f},
    {{-0.95f, 9.0f, 0.0f}, {4.1f, 2.6f, 2.0f}, 0.92f, 0.78f},
    {{-2.75f, 8.4f, 0.0f}, {3.2f, 2.0f, 1.8f}, 0.82f, 0.70f},
};
const V3 kThumbCmc = {2.7f, 1.6f, 0.5f};
const float kThumbLen[2] = {3.1f, 2.7f};
const float kThumbR[3] = {1.30f, 1.05f, 0.90f};

// Named finger shapes: mcp pip dip.
const std::map<std::string, std::array<float, 3>> kShapes = {
    {"ext", {0, 0, 0}},        // straight
    {"curl", {88, 100, 62}},   // closed into the palm (fist)
    {"loose", {80, 95, 45}},   // fist, a little open (over a thumb)
    {"hook", {15, 95, 70}},    // bent at the middle and end joints
    {"ehook", {40, 100, 60}},  // E: tips down onto the thumb
    {"xhook", {10, 75, 75}},   // X: a hook
    {"bent", {88, 0, 0}},      // bent at the base knuckle only
    {"curved", {32, 38, 25}},  // C
    {"ocurve", {50, 50, 35}},  // O: rounded toward the thumb
    {"over", {62, 100, 38}},   // M/N: draped over the thumb
    {"tover", {70, 85, 45}},   // T: index curled over the thumb tip
    {"kfwd", {50, 0, 0}},      // K/P middle finger, angled forward
    {"touch", {45, 50, 25}},   // fingertip meeting the thumb (D, F, 6-9)
    {"dtouch", {55, 65, 30}},  // D: fingers curved round to the thumb
};

FingerPose parse_finger(const std::string& spec) {
    // shape[/spread][^lift] or mcp,pip,dip[/spread][^lift]
    FingerPose f;
    std::string s = spec;
    auto caret = s.find('^');
    if (caret != std::string::npos) {
        f.lift = std::stof(s.substr(caret + 1));
        s = s.substr(0, caret);
    }
    auto slash = s.find('/');
    if (slash != std::string::npos) {
        f.spread = std::stof(s.substr(slash + 1));
        s = s.substr(0, slash);
    }
    auto it = kShapes.find(s);
    std::array<float, 3> a{};
    if (it != kShapes.end()) {
        a = it->second;
    } else {
        std::replace(s.begin(), s.end(), ',', ' ');
        std::istringstream in(s);
        if (!(in >> a[0] >> a[1] >> a[2])) throw std::runtime_error("bad finger shape: " + spec);
    }
    f.mcp = a[0];
    f.pip = a[1];
    f.dip = a[2];
    return f;
}

// Joint positions of a finger: base, PIP, DIP, tip; plus the dorsal direction of each phalanx.
struct FingerChain {
    V3 joint[4];
    V3 dorsal[3];
};

FingerChain finger_chain(int i, const FingerPose& f) {
    const FingerGeom& g = kFingers[i];
    FingerChain c;
    V3 along = rotate({0, 1, 0}, {0, 0, 1}, -f.spread * (i == 0 ? 1.0f : 1.0f));
    // Spread is toward the thumb (+x) for positive values.
    along = rotate({0, 1, 0}, {0, 0, 1}, -f.spread);
    V3 side = norm(cross(along, {0, 0, 1}));  // flexion axis
    V3 palm = {0, 0, 1};
    c.joint[0] = g.base + V3{0, 0, f.lift};
    float angles[3] = {f.mcp, f.mcp + f.pip, f.mcp + f.pip + f.dip};
    for (int k = 0; k < 3; ++k) {
        V3 d = along * std::cos(rad(angles[k])) + palm * std::sin(rad(angles[k]));
        c.dorsal[k] = norm(cross(side, d)) * -1.0f;
        c.joint[k + 1] = c.joint[k] + d * g.len[k];
    }
    (void)side;
    return c;
}

// ------------------------------------------------------------ the model

struct Model {
    std::vector<Capsule> caps;
    // Rotation of model space into view space: columns.
    V3 rx{1, 0, 0}, ry{0, 1, 0}, rz{0, 0, 1};
    V3 to_view(V3 p) const { return rx * p.x + ry * p.y + rz * p.z; }
    V3 to_model(V3 p) const { return {dot(p, rx), dot(p, ry), dot(p, rz)}; }

    V3 anchor[8];  // fingertips 0-3, thumb tip 4, for motion paths

    // Distance, part and whether the point is on a nail, in model space.
    float dist(V3 p, Part* part = nullptr, bool* nail = nullptr) const {
        // Palm: a rounded box, narrower at the wrist.
        V3 q = p - V3{0.05f, 4.6f, 0.0f};
        float half_w = 3.55f + 0.45f * clamp01((p.y - 0.5f) / 8.0f);
        float r = 1.0f;
        V3 d = {std::fabs(q.x) - (half_w - r), std::fabs(q.y) - (4.4f - r), std::fabs(q.z) - (1.15f - r * 0.6f)};
        V3 dc = {std::max(d.x, 0.0f), std::max(d.y, 0.0f), std::max(d.z, 0.0f)};
        float palm = len(dc) + std::min(std::max(d.x, std::max(d.y, d.z)), 0.0f) - r * 0.85f;

        float best = palm;
        Part best_part = kPalm;
        float flesh = palm;  // blended body
        float finger_d[5] = {1e9f, 1e9f, 1e9f, 1e9f, 1e9f};
        bool on_nail = false;
        for (const Capsule& c : caps) {
            float t;
            float dd = capsule_dist(c, p, &t);
            if (c.part == kArm) {
                flesh = smin(flesh, dd, 1.6f);
                if (dd < best) {
                    best = dd;
                    best_part = kArm;
                }
                continue;
            }
            int fi = c.part;
            finger_d[fi] = smin(finger_d[fi], dd, 0.25f);
            if (dd < best) {
                best = dd;
                best_part = c.part;
                if (nail) {
                    on_nail = false;
                    if (c.distal && t > 0.30f) {
                        V3 ab = c.b - c.a;
                        V3 axis_pt = c.a + ab * t;
                        V3 out = norm(p - axis_pt);
                        on_nail = dot(out, c.dorsal) > 0.62f;
                    }
                }
            }
        }
        // Fingers join the palm smoothly at the knuckles but stay separate from each other.
        float fingers = 1e9f;
        for (int i = 0; i < 4; ++i) fingers = std::min(fingers, finger_d[i]);
        float thumb = finger_d[4];
        float body = smin(flesh, fingers, 0.35f);
        body = std::min(body, smin(flesh, thumb, 0.9f));
        body = std::min(body, smin(flesh, fingers, 0.35f));
        if (part) *part = best_part;
        if (nail) *nail = on_nail && best_part != kPalm && best_part != kArm;
        return body;
    }
};

ThumbPose parse_thumb(const std::string& spec, const FingerChain chains[4]);

void add_chain(Model& m, Part part, const V3* joint, int n, const float* radii, const V3* dorsal) {
    for (int k = 0; k < n; ++k)
        m.caps.push_back({joint[k], joint[k + 1], radii[k], radii[k + 1], part, k == n - 1, dorsal[k]});
}

// Two-bone reach from a to the target, bending toward pole.
void two_bone(V3 a, V3 target, float l1, float l2, V3 pole, V3* mid, V3* end) {
    V3 d = target - a;
    float dl = len(d);
    V3 dir = norm(d);
    float reach = std::min(dl, l1 + l2 - 1e-3f);
    float x = (l1 * l1 - l2 * l2 + reach * reach) / (2 * reach);
    float h = std::sqrt(std::max(0.0f, l1 * l1 - x * x));
    V3 side = pole - dir * dot(pole, dir);
    if (len(side) < 1e-4f) side = cross(dir, {0, 0, 1});
    side = norm(side);
    *mid = a + dir * x + side * h;
    *end = a + dir * reach;
}

Model build(const Pose& pose) {
    Model m;
    FingerChain chains[4];
    for (int i = 0; i < 4; ++i) {
        chains[i] = finger_chain(i, pose.finger[i]);
        const FingerGeom& g = kFingers[i];
        float radii[4] = {g.r0, g.r0 * 0.95f, (g.r0 + g.r1) * 0.5f, g.r1};
        add_chain(m, Part(i), chains[i].joint, 3, radii, chains[i].dorsal);
        m.anchor[i] = chains[i].joint[3];
    }
    ThumbPose t = parse_thumb(pose.thumb_spec, chains);
    V3 mid, end;
    two_bone(t.mcp, t.tip, kThumbLen[0], kThumbLen[1], t.pole, &mid, &end);
    V3 joints[4] = {kThumbCmc, t.mcp, mid, end};
    // The thumb nail faces away from the pole side's opposite: its back is the outside of the bend.
    V3 bend_axis = norm(cross(mid - t.mcp, end - mid));
    V3 dors[3];
    for (int k = 0; k < 3; ++k) {
        V3 seg = norm(joints[k + 1] - joints[k]);
        V3 back = norm(t.pole * -1.0f - seg * dot(t.pole * -1.0f, seg));
        if (len(cross(mid - t.mcp, end - mid)) > 1e-3f) {
            V3 c = norm(cross(bend_axis, seg));
            back = dot(c, back) >= 0 ? c : c * -1.0f;
        }
        dors[k] = back;
    }
    float tr[4] = {kThumbR[0] * 1.2f, kThumbR[0], kThumbR[1], kThumbR[2]};
    add_chain(m, kThumb, joints, 3, tr, dors);
    m.anchor[4] = end;
    // Wrist and a stub of forearm.
    m.caps.push_back({{0.0f, 1.0f, -0.1f}, {0.0f, -12.0f, -0.4f}, 2.7f, 2.9f, kArm, false, {0, 0, -1}});

    // View rotation: roll about the view axis, then pitch, yaw, then spin about the fingers' axis first.
    auto apply = [&](V3 axis_model, float deg) {
        if (deg == 0) return;
        m.rx = rotate(m.rx, axis_model, deg);
        m.ry = rotate(m.ry, axis_model, deg);
        m.rz = rotate(m.rz, axis_model, deg);
    };
    apply({0, 1, 0}, pose.spin);  // about the hand's own long axis
    apply({0, 0, 1}, pose.roll);
    apply({1, 0, 0}, pose.pitch);
    apply({0, 1, 0}, pose.yaw);
    return m;
}

// Thumb positions by name. Coordinates are model space.
ThumbPose parse_thumb(const std::string& spec, const FingerChain c[4]) {
    std::string name = spec, arg;
    auto colon = spec.find(':');
    if (colon != std::string::npos) {
        name = spec.substr(0, colon);
        arg = spec.substr(colon + 1);
    }
    auto finger_of = [](char ch) {
        switch (ch) {
            case 'I': return 0;
            case 'M': return 1;
            case 'R': return 2;
            case 'P': return 3;
        }
        throw std::runtime_error("bad finger letter");
    };
    ThumbPose t;
    V3 out_front = norm({0.3f, 0.0f, 1.0f});
    if (name == "side") {  // A: straight up against the side of the index
        t.mcp = {4.0f, 5.0f, 1.3f};
        t.tip = {4.3f, 10.5f, 2.0f};
        t.pole = {1, 0, 0};
    } else if (name == "across") {  // S: across the front of index and middle
        t.mcp = {4.2f, 5.2f, 2.2f};
        t.tip = {0.6f, 7.3f, 5.3f};
        t.pole = {0.3f, 0.2f, 1};
    } else if (name == "between") {  // T, N, M: under the first finger(s), tip out between two
        int a = finger_of(arg[0]), b = finger_of(arg[1]);
        V3 mid = (c[a].joint[3] + c[b].joint[3]) * 0.5f;
        V3 base = (kFingers[a].base + kFingers[b].base) * 0.5f;
        t.mcp = {3.9f, 4.6f, 1.9f};
        if (a == 0) t.tip = {base.x + 0.1f, 7.9f, 4.9f};  // T: pokes out between index and middle
        else
            t.tip = {base.x, mid.y - 0.1f, mid.z + 0.2f};  // N, M: among the draped fingertips
        t.pole = {0.2f, -0.3f, 1};
    } else if (name == "tuck") {  // B, 4: folded across the palm
        t.mcp = {3.6f, 4.2f, 1.8f};
        t.tip = {0.2f, 5.6f, 2.1f};
        t.pole = {0, -0.3f, 1};
    } else if (name == "under") {  // E: across the palm under the hooked fingertips
        t.mcp = {3.8f, 4.4f, 2.0f};
        t.tip = {-0.6f, 5.9f, 2.5f};
        t.pole = {0, -0.3f, 1};
    } else if (name == "out") {  // L, Y, 3, 5: straight out to the side
        t.mcp = {4.6f, 4.6f, 1.0f};
        t.tip = {9.6f, 7.6f, 1.6f};
        t.pole = {0.3f, 1, 0.4f};
    } else if (name == "up") {  // 10: raised straight up from the fist
        t.mcp = {4.3f, 5.4f, 1.4f};
        t.tip = {4.7f, 11.4f, 1.9f};
        t.pole = {1, 0, 0};
    } else if (name == "parallel") {  // G, Q: beside and parallel to the index, a small gap
        t.mcp = {4.5f, 5.2f, 1.2f};
        t.tip = {5.6f, 10.3f, 1.2f};
        t.pole = {1, 0, 0.2f};
    } else if (name == "hold") {  // holds a curled finger down by its nail
        int a = finger_of(arg[0]);
        V3 nail = c[a].joint[2] + (c[a].joint[3] - c[a].joint[2]) * 0.3f;
        // Rest on the folded middle phalanx, in front of it.
        V3 front = (c[a].joint[1] + c[a].joint[2]) * 0.5f;
        (void)nail;
        t.mcp = {4.0f, 5.0f, 2.2f};
        t.tip = front + V3{0.0f, 0.0f, 1.55f};
        t.pole = {0.2f, -0.4f, 1};
    } else if (name == "k") {  // K, P: tip between index and middle, against the middle
        V3 m = c[1].joint[1];
        t.mcp = {4.2f, 5.6f, 1.8f};
        t.tip = {1.9f, m.y - 0.6f, m.z + 0.2f};
        t.pole = {0.5f, 0, 1};
    } else if (name == "touch") {  // fingertip meets thumb tip
        V3 tip = {0, 0, 0};
        for (char ch : arg) tip = tip + c[finger_of(ch)].joint[3];
        tip = tip * (1.0f / arg.size());
        t.mcp = {4.3f, 5.0f, 2.0f};
        // Pads touch: the thumb tip sits just in front of the finger tip, toward the palm side.
        V3 fi = c[finger_of(arg[0])].joint[3];
        V3 fd = norm(c[finger_of(arg[0])].joint[3] - c[finger_of(arg[0])].joint[2]);
        (void)fi;
        t.tip = tip + fd * 0.3f + V3{0.35f, -0.2f, 1.2f};
        t.pole = {0.5f, -0.2f, 1};
    } else if (name == "c") {  // C: curved, opposite the fingers with a gap
        t.mcp = {4.3f, 4.8f, 2.2f};
        t.tip = {3.2f, 7.4f, 6.6f};
        t.pole = {1, -0.2f, 0.2f};
    } else {
        throw std::runtime_error("unknown thumb: " + spec);
    }
    (void)out_front;
    // A fixed offset list lets a pose row nudge the tip: name:arg@dx,dy,dz is not needed yet.
    return t;
}

// ------------------------------------------------------------- rendering

struct Buffers {
    int n;
    std::vector<float> depth;  // view z at hit (larger is nearer), -1e9 when missed
    std::vector<uint8_t> part;
    std::vector<V3> color;
    std::vector<V3> normal;
};

V3 mix(V3 a, V3 b, float t) { return a + (b - a) * t; }

const V3 kSkin = {0.98f, 0.80f, 0.64f};
const V3 kSkinShadow = {0.86f, 0.55f, 0.45f};
const V3 kNail = {1.0f, 0.86f, 0.82f};
const V3 kOutline = {0.29f, 0.18f, 0.11f};

V3 shade(const Model& m, V3 pm, V3 nm, bool nail, V3 view_n) {
    V3 light = norm({-0.45f, 0.65f, 0.75f});
    float lam = dot(view_n, light) * 0.5f + 0.5f;
    float tone = smoothstep(0.28f, 0.72f, lam);
    // Ambient occlusion from the distance field, in model space.
    float ao = 0;
    for (int k = 1; k <= 5; ++k) {
        float h = 0.35f * k;
        ao += (h - m.dist(pm + nm * h)) / std::pow(2.0f, float(k));
    }
    ao = clamp01(1.0f - 1.1f * ao);
    V3 base = nail ? kNail : kSkin;
    V3 c = mix(kSkinShadow, base, tone);
    c = c * (0.55f + 0.45f * ao);
    float spec = std::pow(std::max(0.0f, dot(view_n, norm(light + V3{0, 0, 1}))), 40.0f);
    c = c + V3{1, 1, 1} * (spec * (nail ? 0.45f : 0.12f));
    // Warm rim light so the edges of overlapping fingers separate.
    float rim = std::pow(1.0f - std::max(0.0f, view_n.z), 3.0f);
    c = c + V3{0.25f, 0.12f, 0.08f} * rim * 0.5f;
    return c;
}

struct Frame {
    float cx, cy, half;  // view-space square that the image covers
};

Buffers trace(const Model& m, int n, const Frame& f) {
    Buffers b;
    b.n = n;
    b.depth.assign(size_t(n) * n, -1e9f);
    b.part.assign(size_t(n) * n, 255);
    b.color.assign(size_t(n) * n, {});
    b.normal.assign(size_t(n) * n, {});
    unsigned threads = std::max(1u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int y = int(t); y < n; y += int(threads)) {
                for (int x = 0; x < n; ++x) {
                    float vx = f.cx + ((x + 0.5f) / n * 2 - 1) * f.half;
                    float vy = f.cy - ((y + 0.5f) / n * 2 - 1) * f.half;
                    V3 dir = m.to_model({0, 0, -1});
                    V3 p = m.to_model({vx, vy, 40.0f});
                    float travelled = 0;
                    bool hit = false;
                    for (int step = 0; step < 160 && travelled < 80; ++step) {
                        float d = m.dist(p);
                        if (d < 0.004f) {
                            hit = true;
                            break;
                        }
                        d = std::max(d * 0.9f, 0.004f);
                        p = p + dir * d;
                        travelled += d;
                    }
                    if (!hit) continue;
                    Part part;
                    bool nail;
                    m.dist(p, &part, &nail);
                    const float e = 0.01f;
                    V3 nm = norm({m.dist(p + V3{e, 0, 0}) - m.dist(p - V3{e, 0, 0}),
                                  m.dist(p + V3{0, e, 0}) - m.dist(p - V3{0, e, 0}),
                                  m.dist(p + V3{0, 0, e}) - m.dist(p - V3{0, 0, e})});
                    V3 vn = m.to_view(nm);
                    size_t i = size_t(y) * n + x;
                    b.depth[i] = m.to_view(p).z;
                    b.part[i] = uint8_t(part);
                    b.normal[i] = vn;
                    b.color[i] = shade(m, p, nm, nail, vn);
                }
            }
        });
    }
    for (auto& th : pool) th.join();
    return b;
}

// Distance field over a pixel mask (brute force within a radius): used for outlines and halo.
std::vector<float> mask_distance(const std::vector<uint8_t>& mask, int n, int radius) {
    std::vector<float> d(size_t(n) * n, 1e9f);
    // Two-pass separable approximation: exact enough for round strokes at these radii.
    std::vector<float> row(size_t(n) * n, 1e9f);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            if (!mask[size_t(y) * n + x]) continue;
            for (int dx = -radius; dx <= radius; ++dx) {
                int xx = x + dx;
                if (xx < 0 || xx >= n) continue;
                float& r = row[size_t(y) * n + xx];
                r = std::min(r, float(dx * dx));
            }
        }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float best = 1e9f;
            for (int dy = -radius; dy <= radius; ++dy) {
                int yy = y + dy;
                if (yy < 0 || yy >= n) continue;
                best = std::min(best, row[size_t(yy) * n + x] + float(dy * dy));
            }
            d[size_t(y) * n + x] = std::sqrt(best);
        }
    return d;
}

struct Rgba {
    float r, g, b, a;
};

// Motion arrows, drawn in view space.
struct Stroke {
    std::vector<std::pair<float, float>> pts;  // view space polyline
    bool start_dot = true;                     // mark where the movement begins
};

float seg_dist(float px, float py, float ax, float ay, float bx, float by) {
    float abx = bx - ax, aby = by - ay;
    float t = clamp01(((px - ax) * abx + (py - ay) * aby) / std::max(1e-9f, abx * abx + aby * aby));
    float dx = px - ax - abx * t, dy = py - ay - aby * t;
    return std::sqrt(dx * dx + dy * dy);
}

std::vector<Stroke> motion_strokes(const Pose& pose, const Model& m) {
    std::vector<Stroke> out;
    auto view = [&](int anchor) {
        V3 v = m.to_view(m.anchor[anchor]);
        return std::make_pair(v.x, v.y);
    };
    if (pose.motion == "J") {
        // The pinky tip sweeps down and hooks toward the thumb side as the wrist turns.
        auto [x, y] = view(3);
        Stroke s;
        x -= 1.6f;
        for (int i = 0; i <= 40; ++i) {
            float t = i / 40.0f;
            float px, py;
            if (t < 0.45f) {
                px = x;
                py = y - t / 0.45f * 9.0f;
            } else {
                float a = (t - 0.45f) / 0.55f * kPi * 0.95f;  // half circle toward +x
                px = x + 3.2f - 3.2f * std::cos(a);
                py = y - 9.0f - 3.2f * std::sin(a);
            }
            s.pts.push_back({px, py});
        }
        out.push_back(s);
    } else if (pose.motion == "Z") {
        // Seen from opposite, the signer's Z runs right-to-left, down the diagonal, right-to-left.
        auto [x, y] = view(0);
        float w = 7.0f, h = 6.0f;
        float x0 = x + 1.5f, y0 = y + 2.2f;
        Stroke s;
        s.pts = {{x0 - 0.5f * w + w, y0}, {x0 - 0.5f * w, y0}, {x0 - 0.5f * w + w, y0 - h}, {x0 - 0.5f * w, y0 - h}};
        // Shift left so the Z is drawn beside the finger rather than through it.
        for (auto& p : s.pts) p.first -= 5.5f;
        out.push_back(s);
    } else if (pose.motion == "shake") {
        // Two curved arrows over the raised thumb: a quick twist to and fro.
        auto [x, y] = view(4);
        for (int side = -1; side <= 1; side += 2) {
            Stroke s;
            for (int i = 0; i <= 24; ++i) {
                float a = rad(90 + side * (14 + 58 * i / 24.0f));
                s.pts.push_back({x + 5.2f * std::cos(a), y - 2.2f + 5.2f * std::sin(a) * 0.75f});
            }
            s.start_dot = false;
            out.push_back(s);
        }
    }
    return out;
}

void render(const Pose& pose, int size, const char* out_path) {
    Model m = build(pose);
    // Fit the frame to the hand (without the forearm stub) and any motion path.
    float lo_x = 1e9f, hi_x = -1e9f, lo_y = 1e9f, hi_y = -1e9f;
    auto grow = [&](float x, float y, float r) {
        lo_x = std::min(lo_x, x - r);
        hi_x = std::max(hi_x, x + r);
        lo_y = std::min(lo_y, y - r);
        hi_y = std::max(hi_y, y + r);
    };
    for (const Capsule& c : m.caps) {
        if (c.part == kArm) continue;
        V3 a = m.to_view(c.a), b = m.to_view(c.b);
        grow(a.x, a.y, c.ra);
        grow(b.x, b.y, c.rb);
    }
    for (float y = 0.5f; y <= 9.0f; y += 0.5f)
        for (float x = -4.0f; x <= 4.0f; x += 0.5f) {
            V3 v = m.to_view({x, y, 0});
            grow(v.x, v.y, 1.1f);
        }
    auto strokes = motion_strokes(pose, m);
    for (auto& s : strokes)
        for (auto& p : s.pts) grow(p.first, p.second, 1.4f);
    Frame f;
    f.cx = (lo_x + hi_x) / 2;
    f.cy = (lo_y + hi_y) / 2;
    f.half = std::max(hi_x - lo_x, hi_y - lo_y) / 2 / 0.86f;

    const int ss = 2;
    const int n = size * ss;
    Buffers b = trace(m, n, f);
    const float px = 2 * f.half / n;  // view units per pixel

    std::vector<uint8_t> mask(size_t(n) * n);
    for (size_t i = 0; i < mask.size(); ++i) mask[i] = b.depth[i] > -1e8f;
    // Inner lines: where a nearer surface overlaps a farther one, or two parts meet at a crease.
    std::vector<uint8_t> line(size_t(n) * n, 0);
    for (int y = 1; y < n - 1; ++y)
        for (int x = 1; x < n - 1; ++x) {
            size_t i = size_t(y) * n + x;
            if (!mask[i]) continue;
            const int off[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
            for (auto& o : off) {
                size_t j = size_t(y + o[1]) * n + (x + o[0]);
                if (!mask[j]) continue;
                float dz = b.depth[i] - b.depth[j];
                bool jump = dz > 0.22f + 2.5f * px;
                bool crease = b.part[i] != b.part[j] && b.part[i] != kArm && b.part[j] != kArm &&
                              !(b.part[i] == kPalm || b.part[j] == kPalm) && dot(b.normal[i], b.normal[j]) < 0.75f;
                bool thumb_crease = (b.part[i] == kThumb) != (b.part[j] == kThumb) && dz > 0.05f;
                if (jump || crease || thumb_crease) line[i] = 1;
            }
        }
    float line_w = n / 420.0f;  // inner line half-width in pixels
    float out_w = n / 190.0f;   // silhouette outline width
    float halo_w = n / 75.0f;   // white sticker halo
    int reach = int(std::ceil(out_w + halo_w)) + 2;
    auto line_d = mask_distance(line, n, int(std::ceil(line_w)) + 2);
    std::vector<uint8_t> outside(size_t(n) * n);
    for (size_t i = 0; i < outside.size(); ++i) outside[i] = !mask[i];
    auto to_out = mask_distance(outside, n, 3);  // inside: distance to the edge
    auto to_in = mask_distance(mask, n, reach);  // outside: distance to the hand

    std::vector<Rgba> img(size_t(n) * n, {0, 0, 0, 0});
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            size_t i = size_t(y) * n + x;
            Rgba p{0, 0, 0, 0};
            if (mask[i]) {
                V3 c = b.color[i];
                float ink = 1.0f - smoothstep(line_w - 0.7f, line_w + 0.7f, line_d[i]);
                float edge = 1.0f - smoothstep(0.0f, 1.5f, to_out[i] - 0.5f);
                ink = std::max(ink, edge);
                c = mix(c, kOutline, ink);
                p = {c.x, c.y, c.z, 1};
            } else {
                float d = to_in[i];
                if (d < out_w) p = {kOutline.x, kOutline.y, kOutline.z, 1};
                else if (d < out_w + halo_w) {
                    float a = 1.0f - smoothstep(out_w + halo_w - 1.5f, out_w + halo_w, d);
                    p = {1, 1, 1, a};
                }
            }
            img[i] = p;
        }
    // Motion arrows over the picture.
    const V3 kArrow = {0.18f, 0.50f, 0.86f};
    for (auto& s : strokes) {
        float w = 0.42f / px, wo = w + out_w * 0.9f;
        auto [ex, ey] = s.pts.back();
        auto [qx, qy] = s.pts[s.pts.size() - 2];
        float dx = ex - qx, dy = ey - qy, dl = std::sqrt(dx * dx + dy * dy);
        dx /= dl;
        dy /= dl;
        float head_len = 1.7f, head_w = 1.25f;
        float bx = ex - dx * head_len, by = ey - dy * head_len;
        float lx = bx - dy * head_w, ly = by + dx * head_w, rx = bx + dy * head_w, ry = by - dx * head_w;
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                float vx = f.cx + ((x + 0.5f) / n * 2 - 1) * f.half;
                float vy = f.cy - ((y + 0.5f) / n * 2 - 1) * f.half;
                float d = 1e9f;
                for (size_t k = 0; k + 1 < s.pts.size(); ++k) {
                    auto [ax, ay] = s.pts[k];
                    auto [cx, cy] = s.pts[k + 1];
                    if (k + 2 == s.pts.size()) {
                        cx = bx;
                        cy = by;
                    }
                    d = std::min(d, seg_dist(vx, vy, ax, ay, cx, cy));
                }
                // A dot marks where the movement starts.
                if (s.start_dot) {
                    auto [sx, sy] = s.pts.front();
                    float ds = std::sqrt((vx - sx) * (vx - sx) + (vy - sy) * (vy - sy)) - 0.45f;
                    d = std::min(d, ds);
                }
                d /= px;
                // Arrow head: a triangle, signed distance approximated by its edges.
                auto edge = [&](float ax, float ay, float cx, float cy) {
                    return ((cx - ax) * (vy - ay) - (cy - ay) * (vx - ax)) /
                           std::sqrt((cx - ax) * (cx - ax) + (cy - ay) * (cy - ay));
                };
                float e1 = edge(lx, ly, ex, ey), e2 = edge(ex, ey, rx, ry), e3 = edge(rx, ry, lx, ly);
                bool ccw = edge(lx, ly, ex, ey) * 0 + ((ex - lx) * (ry - ly) - (ey - ly) * (rx - lx)) > 0;
                float tri = ccw ? -std::min(e1, std::min(e2, e3)) : std::max(e1, std::max(e2, e3));
                tri /= px;
                float dd = std::min(d - w, tri);
                size_t i = size_t(y) * n + x;
                Rgba& p = img[i];
                if (dd < out_w * 0.9f + halo_w * 0.5f) {
                    float a = 1.0f - smoothstep(out_w * 0.9f + halo_w * 0.5f - 1.5f, out_w * 0.9f + halo_w * 0.5f, dd);
                    Rgba halo{1, 1, 1, a};
                    if (p.a < a) p = {mix({p.r, p.g, p.b}, {1, 1, 1}, 1).x, 1, 1, std::max(p.a, a)};
                    (void)halo;
                }
                if (dd < out_w * 0.9f) p = {kOutline.x, kOutline.y, kOutline.z, 1};
                if (dd < 0) {
                    float t = smoothstep(-1.2f, 0.0f, dd);
                    V3 c = mix(kArrow, kOutline, t);
                    p = {c.x, c.y, c.z, 1};
                }
                (void)wo;
            }
    }
    // Downsample and write.
    std::vector<uint8_t> outb(size_t(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            float r = 0, g = 0, bl = 0, a = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    const Rgba& p = img[size_t(y * ss + sy) * n + (x * ss + sx)];
                    r += p.r * p.a;
                    g += p.g * p.a;
                    bl += p.b * p.a;
                    a += p.a;
                }
            size_t o = (size_t(y) * size + x) * 4;
            float inv = a > 0 ? 1.0f / a : 0;
            outb[o] = uint8_t(std::lround(clamp01(r * inv) * 255));
            outb[o + 1] = uint8_t(std::lround(clamp01(g * inv) * 255));
            outb[o + 2] = uint8_t(std::lround(clamp01(bl * inv) * 255));
            outb[o + 3] = uint8_t(std::lround(clamp01(a / (ss * ss)) * 255));
        }
    FILE* fo = std::fopen(out_path, "wb");
    if (!fo) throw std::runtime_error(std::string("cannot write ") + out_path);
    std::fprintf(fo, "RGBA %d %d\n", size, size);
    std::fwrite(outb.data(), 1, outb.size(), fo);
    std::fclose(fo);
}

std::vector<Pose> read_poses(const char* path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(std::string("cannot read ") + path);
    std::vector<Pose> poses;
    std::string line;
    while (std::getline(in, line)) {
        auto hash = line.find('#');
        if (hash != std::string::npos) line = line.substr(0, hash);
        std::istringstream fields(line);
        std::vector<std::string> cols;
        std::string c;
        while (fields >> c) cols.push_back(c);
        if (cols.empty()) continue;
        if (cols.size() != 8) throw std::runtime_error("pose row needs 8 columns: " + line);
        Pose p;
        p.sign = cols[0];
        for (int i = 0; i < 4; ++i) p.finger[i] = parse_finger(cols[1 + i]);
        p.thumb_spec = cols[5];
        std::string view = cols[6];
        std::replace(view.begin(), view.end(), ',', ' ');
        std::istringstream vs(view);
        if (!(vs >> p.roll >> p.pitch >> p.yaw)) throw std::runtime_error("bad view: " + cols[6]);
        vs >> p.spin;
        p.motion = cols[7];
        poses.push_back(p);
    }
    return poses;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s POSES SIGN SIZE OUT.rgba\n", argv[0]);
        return 2;
    }
    try {
        for (const Pose& p : read_poses(argv[1]))
            if (p.sign == argv[2]) {
                render(p, std::atoi(argv[3]), argv[4]);
                return 0;
            }
        std::fprintf(stderr, "no pose for %s\n", argv[2]);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "hand: %s\n", e.what());
        return 1;
    }
}
