// One frame: the cached mesh of the still hand is moved (the movement, the mirror, the viewer's
// turn) and rasterised in horizontal bands, one task per band: the z-buffer, then shading from
// the interpolated normal, then the contour lines (where the interpolated normal turns away from
// the viewer) with a depth test, then the band is averaged down to the picture's pixels. After
// the bands, a distance transform of the hand's coverage gives the silhouette's outline and the
// sticker halo, and the movement's arrow goes on top.
#include "hand/Renderer.h"

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "hand/Mesh.h"
#include "hand/Motion.h"
#include "hand/ThreadPool.h"

namespace hand {
namespace {

const Vec3 kSkin = {0.98f, 0.80f, 0.64f};
const Vec3 kSkinShadow = {0.86f, 0.55f, 0.45f};
const Vec3 kNail = {1.0f, 0.88f, 0.84f};
const Vec3 kOutline = {0.29f, 0.18f, 0.11f};
const Vec3 kArrow = {0.18f, 0.50f, 0.86f};
const Vec3 kWhite = {1, 1, 1};
const Vec3 kLight = normalize({-0.45f, 0.65f, 0.75f});
const Vec3 kHalfway = normalize(kLight + Vec3{0, 0, 1});

constexpr float kSpan = 250;           // millimetres across every picture
constexpr float kContourDepth = 2.5f;  // how far behind the nearest surface a contour may lie and show
constexpr int kBandOutputRows = 8;     // picture rows per band
constexpr float kEmpty = -1e30f;
constexpr float kCovered = 0.5f;  // a picture pixel this much covered is the hand's, for its outline
// The builds ahead's nice value: a tenth of a shared core's time beside a busy drawing thread.
constexpr int kAheadNice = 10;

struct ScreenVertex {
    float x, y, z;
    Vec3 n;  // normal in view space
};

struct ScreenTriangle {
    uint32_t v[3];
    float area;  // twice the signed area on screen: the edge functions' sum
};

struct Segment {
    float x0, y0, z0, x1, y1, z1;
    float fade;
};

bool sameHold(const Hold& a, const Hold& b) {
    return std::memcmp(&a.forearm, &b.forearm, sizeof(Mat3)) == 0 && a.wristFlex == b.wristFlex &&
           a.wristDev == b.wristDev;
}

// What a mesh is made from: one pose at one cell size.
struct MeshKey {
    std::string sign;
    JointAngles angles;
    Hold hold;
    float cell;
    bool operator==(const MeshKey& o) const {
        return sign == o.sign && cell == o.cell && angles == o.angles && sameHold(hold, o.hold);
    }
};

struct MeshEntry {
    MeshKey key;
    std::shared_ptr<const HandMesh> mesh;
};

// A band's samples, rows y0 .. y0 + rows of the supersampled picture, indexed as the whole
// picture would be (row * n + column), so the band's code reads as if the picture were whole.
template <typename T>
struct BandRows {
    T* data;
    size_t first;  // index of the band's first sample in the whole picture
    T& operator[](size_t i) const { return data[i - first]; }
    T* row(int y, int n) const { return data + (size_t(y) * size_t(n) - first); }
};

// What one band draws into: the band's rows of the supersampled depth, face, ink, colour and
// alpha. One set per thread at work, reused from band to band, instead of the whole picture's.
struct BandSamples {
    std::vector<float> zbuf, ink, alpha;
    std::vector<int32_t> triAt;
    std::vector<Vec3> colour;
    void resize(size_t samples) {
        zbuf.resize(samples), ink.resize(samples), alpha.resize(samples);
        triAt.resize(samples), colour.resize(samples);
    }
};

struct DistanceScratch {
    std::vector<float> d, z;
    std::vector<int> arg, v;
};

// One-dimensional squared distance transform (Felzenszwalb and Huttenlocher) of f over n
// consecutive samples, also giving each sample's nearest site. `first` is the place of f[0] on
// its line of the picture: the envelope is worked out in the picture's own coordinates, so a
// piece of a line gives the same values as the whole line.
void distance1d(float* f, int* site, int n, int first, DistanceScratch& s) {
    s.d.resize(size_t(n));
    s.arg.resize(size_t(n));
    s.v.resize(size_t(n));
    s.z.resize(size_t(n) + 1);
    int k = -1;
    const float inf = 1e20f;
    for (int q = 0; q < n; ++q) {
        float fq = f[q];
        if (fq >= inf) continue;
        const int qa = q + first;
        float sq = -inf;
        while (k >= 0) {
            int p = s.v[size_t(k)], pa = p + first;
            sq = ((fq + float(qa) * qa) - (f[p] + float(pa) * pa)) / (2.0f * (q - p));
            if (sq > s.z[size_t(k)]) break;
            --k;
        }
        ++k;
        s.v[size_t(k)] = q;
        s.z[size_t(k)] = k == 0 ? -inf : sq;
        s.z[size_t(k) + 1] = inf;
    }
    if (k < 0) return;  // no site: everything stays infinitely far
    int j = 0;
    for (int q = 0; q < n; ++q) {
        while (s.z[size_t(j) + 1] < float(q + first)) ++j;
        int p = s.v[size_t(j)];
        s.d[size_t(q)] = float(q - p) * (q - p) + f[p];
        s.arg[size_t(q)] = site[p];
    }
    std::copy(s.d.begin(), s.d.end(), f);
    std::copy(s.arg.begin(), s.arg.end(), site);
}

// Signed distance from p to the triangle a b c (negative inside).
float triangleDistance(float px, float py, const float* a, const float* b, const float* c) {
    auto edge = [&](const float* u, const float* w) {
        float ex = w[0] - u[0], ey = w[1] - u[1];
        float t = clamp01(((px - u[0]) * ex + (py - u[1]) * ey) / std::max(1e-9f, ex * ex + ey * ey));
        float dx = px - u[0] - ex * t, dy = py - u[1] - ey * t;
        return std::sqrt(dx * dx + dy * dy);
    };
    float d = std::min(edge(a, b), std::min(edge(b, c), edge(c, a)));
    auto side = [&](const float* u, const float* w) {
        return (w[0] - u[0]) * (py - u[1]) - (w[1] - u[1]) * (px - u[0]);
    };
    float s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    bool inside = (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
    return inside ? -d : d;
}

// x to the 40th power by squaring: the shine's falloff, once per sample.
inline float pow40(float x) {
    float x2 = x * x, x4 = x2 * x2, x8 = x4 * x4, x16 = x8 * x8;
    return x16 * x16 * x8;
}

inline uint8_t toByte(float v) { return uint8_t(int(clamp01(v) * 255 + 0.5f)); }

// A face of a finger or the thumb: most of its corners lie on one.
inline bool onAFinger(const HandMesh& mesh, const ScreenTriangle& t) {
    int on = 0;
    for (uint32_t v : t.v) on += mesh.vertices[v].part <= kPartPinky;
    return on >= 2;
}

float segmentDistance(float px, float py, float ax, float ay, float bx, float by, float* t = nullptr) {
    float ex = bx - ax, ey = by - ay;
    float u = clamp01(((px - ax) * ex + (py - ay) * ey) / std::max(1e-9f, ex * ex + ey * ey));
    if (t) *t = u;
    float dx = px - ax - ex * u, dy = py - ay - ey * u;
    return std::sqrt(dx * dx + dy * dy);
}

}  // namespace

Framing framingFor(const Pose& pose) {
    Skeleton s = skeleton(pose);
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    auto grow = [&](Vec3 p, float r) {
        lo = {std::min(lo.x, p.x - r), std::min(lo.y, p.y - r), std::min(lo.z, p.z - r)};
        hi = {std::max(hi.x, p.x + r), std::max(hi.y, p.y + r), std::max(hi.z, p.z + r)};
    };
    const int steps = pose.motion == Motion::None ? 1 : 9;
    for (int i = 0; i < steps; ++i) {
        Rigid m = motionAt(pose, steps == 1 ? 0 : float(i) / float(steps - 1));
        for (const auto& chain : s.bones)
            for (const Capsule& c : chain) {
                grow(m * c.a, c.ra);
                grow(m * c.b, c.rb);
            }
        for (const Capsule& c : s.palm) {
            grow(m * c.a, c.ra);
            grow(m * c.b, c.rb);
        }
    }
    for (Vec3 p : motionTrail(pose).points) grow(p, 8);
    Framing f;
    f.centre = (lo + hi) * 0.5f;
    f.span = kSpan;
    return f;
}

struct HandRenderer::Impl {
    explicit Impl(int threads) : pool(std::max(1, threads)) {}

    ~Impl() { stopAhead(); }

    ThreadPool pool;
    // The meshes made, most recently used first, and the builds ahead: guarded by `cache`.
    mutable std::mutex cache;
    std::condition_variable built;  // a build ahead ended
    std::vector<MeshEntry> meshes;
    struct Request {
        MeshKey key;
        Skeleton skeleton;
    };
    std::deque<Request> ahead;
    const MeshKey* building = nullptr;  // the build ahead under way
    bool aheadRunning = false;          // the thread is at work; it returns when it runs out
    std::atomic<bool> abandon{false};
    std::thread aheadThread;

    std::shared_ptr<const HandMesh> cached(const MeshKey& key);    // with `cache` held
    void keep(MeshKey key, std::shared_ptr<const HandMesh> mesh);  // with `cache` held
    void buildAhead();
    void stopAhead();

    // Per frame, kept between frames so they are not allocated again.
    int n = 0, ss = 2, size = 0;
    std::vector<ScreenVertex> sv;
    std::vector<ScreenTriangle> tris;
    std::vector<Segment> segs;
    std::vector<std::vector<uint32_t>> bandTris, bandSegs;
    // A run of the mesh's faces set up by one task: its front faces and contour segments, and
    // under each band the ones touching it.
    struct Run {
        std::vector<ScreenTriangle> tris;
        std::vector<Segment> segs;
        std::vector<std::vector<uint32_t>> bandTris, bandSegs;
    };
    std::vector<Run> runs;
    // The bands' sample sets not in use; a band takes one (or makes one) and gives it back.
    std::mutex samplesLock;
    std::vector<std::unique_ptr<BandSamples>> freeSamples;
    std::unique_ptr<BandSamples> takeSamples(size_t count);
    void giveSamples(std::unique_ptr<BandSamples> s);
    // At the picture's size: premultiplied colour, alpha, coverage (ignoring the forearm's fade),
    // the fade, and the squared distance to the hand with its nearest pixel.
    std::vector<Vec3> outColour;
    std::vector<float> outAlpha, outCover, outFade, dist;
    std::vector<int> nearest;
    std::vector<uint8_t> outFingers;  // only when asked for: the share of samples on a finger
    bool wantFingers = false;
    float armClear = 0;  // DrawOptions::armClear
    // How much of the forearm shows at a sample: none near the picture's edge, all further in.
    float armEdge(float x, float y) const {
        if (armClear <= 0) return 1;
        const float edge = std::min(std::min(x, y), std::min(float(n) - x, float(n) - y)) / float(n);
        return smoothstep(armClear, 2 * armClear, edge);
    }
    // Per band, the picture's pixels the hand covers at least half (kCovered): their bounds.
    struct BandBox {
        int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
        void add(int x, int y) {
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
        void add(const BandBox& b) {
            x0 = std::min(x0, b.x0), x1 = std::max(x1, b.x1), y0 = std::min(y0, b.y0), y1 = std::max(y1, b.y1);
        }
    };
    std::vector<BandBox> bandBoxes;

    std::shared_ptr<const HandMesh> meshFor(const Pose& pose, float cell);
    void bandWork(int band, const HandMesh& mesh, float mmPerSample, float lineHalf);
    void rasterise(const ScreenTriangle& t, int y0, int y1, BandRows<float> zbuf, BandRows<int32_t> triAt);
    void clearOutput(int oy, int from, int to);
    void outlineAndHalo(float outW, float haloW);
    // The movement's arrow, premultiplied, over the box it covers; drawn again only when the
    // path lands elsewhere on the picture (a turn, another sign or size), not as the hand moves.
    struct TrailLayer {
        std::vector<Vec3> key;  // the path on the picture, then (size, outline, halo, both ways)
        int x0 = 0, y0 = 0, w = 0, h = 0;
        std::vector<Vec3> colour;
        std::vector<float> alpha;
    } trailLayer;
    void drawTrail(const std::vector<Vec3>& screen, bool bothWays, float mmPerPixel, float outW, float haloW);
    void compositeTrail();
    void toPicture(Picture& out);
};

HandRenderer::HandRenderer(int threads) : impl_(std::make_unique<Impl>(threads)) {}
HandRenderer::~HandRenderer() = default;
int HandRenderer::threads() const { return impl_->pool.threads(); }

void HandRenderer::prepare(const std::vector<const Pose*>& poses, float meshCell) {
    Impl& m = *impl_;
    std::deque<Impl::Request> wanted;
    for (const Pose* p : poses)
        if (p) wanted.push_back({{p->sign, p->angles, p->hold, meshCell}, skeleton(*p)});
    std::unique_lock<std::mutex> lock(m.cache);
    m.ahead = std::move(wanted);
    if (m.aheadRunning || m.ahead.empty()) return;  // a running thread takes the new work
    std::thread ended = std::move(m.aheadThread);   // one that ran out of work and returned
    m.aheadRunning = true;
    m.aheadThread = std::thread([&m] { m.buildAhead(); });
    lock.unlock();
    if (ended.joinable()) ended.join();
}

void HandRenderer::stopPreparing() { impl_->stopAhead(); }

void HandRenderer::waitPrepared() {
    Impl& m = *impl_;
    std::unique_lock<std::mutex> lock(m.cache);
    m.built.wait(lock, [&] { return !m.aheadRunning; });
}

bool HandRenderer::preparing() const {
    std::lock_guard<std::mutex> lock(impl_->cache);
    return impl_->aheadRunning;
}

void HandRenderer::release() {
    Impl& m = *impl_;
    m.stopAhead();
    // Swapped with empty ones: clearing a vector keeps its memory.
    auto drop = [](auto& v) { std::remove_reference_t<decltype(v)>().swap(v); };
    {
        std::lock_guard<std::mutex> lock(m.cache);
        drop(m.meshes);
    }
    {
        std::lock_guard<std::mutex> lock(m.samplesLock);
        drop(m.freeSamples);
    }
    drop(m.sv), drop(m.tris), drop(m.segs), drop(m.bandTris), drop(m.bandSegs), drop(m.runs);
    drop(m.outColour), drop(m.outAlpha), drop(m.outCover), drop(m.outFade), drop(m.dist), drop(m.nearest);
    drop(m.bandBoxes);
    m.trailLayer = {};
}

std::shared_ptr<const HandMesh> HandRenderer::Impl::cached(const MeshKey& key) {
    for (size_t i = 0; i < meshes.size(); ++i)
        if (meshes[i].key == key) {
            if (i > 0) std::rotate(meshes.begin(), meshes.begin() + long(i), meshes.begin() + long(i) + 1);
            return meshes.front().mesh;
        }
    return nullptr;
}

void HandRenderer::Impl::keep(MeshKey key, std::shared_ptr<const HandMesh> mesh) {
    meshes.insert(meshes.begin(), {std::move(key), std::move(mesh)});
    // A card steps through a set and back: keep a set's worth.
    if (meshes.size() > 12) meshes.pop_back();
}

std::shared_ptr<const HandMesh> HandRenderer::Impl::meshFor(const Pose& pose, float cell) {
    MeshKey key{pose.sign, pose.angles, pose.hold, cell};
    {
        std::unique_lock<std::mutex> lock(cache);
        // Being built ahead: wait for it rather than build it twice.
        built.wait(lock, [&] { return !building || !(*building == key); });
        if (auto mesh = cached(key)) return mesh;
        ahead.erase(std::remove_if(ahead.begin(), ahead.end(), [&](const Request& r) { return r.key == key; }),
                    ahead.end());
    }
    auto mesh = std::make_shared<const HandMesh>(buildMesh(skeleton(pose), cell, &pool));
    std::lock_guard<std::mutex> lock(cache);
    keep(std::move(key), mesh);
    return mesh;
}

void HandRenderer::Impl::buildAhead() {
#if defined(__linux__)
    // Building ahead takes only what the frames leave: on a core it shares with the drawing
    // thread it must not lengthen a frame. Linux gives each thread its own nice value.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), kAheadNice);
#endif
    std::unique_lock<std::mutex> lock(cache);
    while (!ahead.empty() && !abandon) {
        Request r = std::move(ahead.front());
        ahead.pop_front();
        if (cached(r.key)) continue;
        building = &r.key;
        lock.unlock();
        // On this thread alone: the pool is the drawing thread's.
        auto mesh = std::make_shared<const HandMesh>(buildMesh(r.skeleton, r.key.cell, nullptr, &abandon));
        lock.lock();
        if (!abandon) keep(r.key, std::move(mesh));
        building = nullptr;
        built.notify_all();
    }
    aheadRunning = false;
    built.notify_all();
}

void HandRenderer::Impl::stopAhead() {
    {
        std::lock_guard<std::mutex> lock(cache);
        ahead.clear();
        abandon = true;
    }
    if (aheadThread.joinable()) aheadThread.join();
    abandon = false;
}

std::unique_ptr<BandSamples> HandRenderer::Impl::takeSamples(size_t count) {
    std::unique_ptr<BandSamples> s;
    {
        std::lock_guard<std::mutex> lock(samplesLock);
        if (!freeSamples.empty()) {
            s = std::move(freeSamples.back());
            freeSamples.pop_back();
        }
    }
    if (!s) s = std::make_unique<BandSamples>();
    s->resize(count);
    return s;
}

void HandRenderer::Impl::giveSamples(std::unique_ptr<BandSamples> s) {
    std::lock_guard<std::mutex> lock(samplesLock);
    freeSamples.push_back(std::move(s));
}

void HandRenderer::Impl::rasterise(const ScreenTriangle& t, int y0, int y1, BandRows<float> zbuf,
                                   BandRows<int32_t> triAt) {
    const ScreenVertex& a = sv[t.v[0]];
    const ScreenVertex& b = sv[t.v[1]];
    const ScreenVertex& c = sv[t.v[2]];
    float minx = std::min(a.x, std::min(b.x, c.x)), maxx = std::max(a.x, std::max(b.x, c.x));
    float miny = std::min(a.y, std::min(b.y, c.y)), maxy = std::max(a.y, std::max(b.y, c.y));
    int ix0 = std::max(0, int(std::ceil(minx - 0.5f))), ix1 = std::min(n - 1, int(std::floor(maxx - 0.5f)));
    int iy0 = std::max(y0, int(std::ceil(miny - 0.5f))), iy1 = std::min(y1 - 1, int(std::floor(maxy - 0.5f)));
    if (ix0 > ix1 || iy0 > iy1) return;
    const float inv = 1.0f / t.area;
    for (int y = iy0; y <= iy1; ++y) {
        float py = float(y) + 0.5f;
        for (int x = ix0; x <= ix1; ++x) {
            float px = float(x) + 0.5f;
            // Barycentric weights from the edge functions: all positive inside, either winding.
            float w0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) * inv;
            float w1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) * inv;
            float w2 = 1 - w0 - w1;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            float z = w0 * a.z + w1 * b.z + w2 * c.z;
            size_t i = size_t(y) * n + x;
            if (z > zbuf[i]) {
                zbuf[i] = z;
                triAt[i] = int32_t(&t - tris.data());
            }
        }
    }
}

void HandRenderer::Impl::bandWork(int band, const HandMesh& mesh, float mmPerSample, float lineHalf) {
    const int y0 = band * kBandOutputRows * ss, y1 = std::min(n, y0 + kBandOutputRows * ss);
    // The columns the band's faces and contours reach, widened to whole picture pixels: the rest
    // of its rows is empty and is not sampled.
    const float reach = lineHalf + 1;
    float lo = 1e30f, hi = -1e30f;
    for (uint32_t t : bandTris[size_t(band)]) {
        const ScreenTriangle& tr = tris[t];
        for (uint32_t v : tr.v) lo = std::min(lo, sv[v].x), hi = std::max(hi, sv[v].x);
    }
    for (uint32_t si : bandSegs[size_t(band)]) {
        const Segment& sg = segs[si];
        lo = std::min(lo, std::min(sg.x0, sg.x1) - reach), hi = std::max(hi, std::max(sg.x0, sg.x1) + reach);
    }
    lo = std::clamp(lo, -1.0f, float(n)), hi = std::clamp(hi, -1.0f, float(n));
    const int xa = std::max(0, int(std::floor(lo)) - 1) / ss * ss;
    const int xb = std::min(n, (int(std::ceil(hi)) + ss) / ss * ss);
    BandBox& box = bandBoxes[size_t(band)];
    box = {};
    const int oy0 = y0 / ss, oy1 = std::min(size, y1 / ss);
    if (xa >= xb) {  // nothing of the hand in this band
        for (int oy = oy0; oy < oy1; ++oy) clearOutput(oy, 0, size);
        return;
    }
    std::unique_ptr<BandSamples> samples = takeSamples(size_t(y1 - y0) * n);
    const size_t first = size_t(y0) * n;
    const BandRows<float> zbuf{samples->zbuf.data(), first}, ink{samples->ink.data(), first},
        alpha{samples->alpha.data(), first};
    const BandRows<int32_t> triAt{samples->triAt.data(), first};
    const BandRows<Vec3> colour{samples->colour.data(), first};
    for (int y = y0; y < y1; ++y) {
        std::fill(zbuf.row(y, n) + xa, zbuf.row(y, n) + xb, kEmpty);
        std::fill(triAt.row(y, n) + xa, triAt.row(y, n) + xb, -1);
        std::fill(ink.row(y, n) + xa, ink.row(y, n) + xb, 0.0f);
    }
    for (uint32_t t : bandTris[size_t(band)]) rasterise(tris[t], y0, y1, zbuf, triAt);

    // Shading: soft two-tone light, the folds darkened, a little shine, a warm rim.
    const float seamWidth = 2 * lineHalf * mmPerSample;
    for (int y = y0; y < y1; ++y)
        for (int x = xa; x < xb; ++x) {
            size_t i = size_t(y) * n + x;
            int32_t ti = triAt[i];
            if (ti < 0) {
                alpha[i] = 0;
                continue;
            }
            const ScreenTriangle& t = tris[size_t(ti)];
            const ScreenVertex &a = sv[t.v[0]], &b = sv[t.v[1]], &c = sv[t.v[2]];
            float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const float inv = 1.0f / t.area;
            float w0 = ((c.x - b.x) * (py - b.y) - (c.y - b.y) * (px - b.x)) * inv;
            float w1 = ((a.x - c.x) * (py - c.y) - (a.y - c.y) * (px - c.x)) * inv;
            float w2 = 1 - w0 - w1;
            const MeshVertex &ma = mesh.vertices[t.v[0]], &mb = mesh.vertices[t.v[1]], &mc = mesh.vertices[t.v[2]];
            Vec3 nv = normalize(a.n * w0 + b.n * w1 + c.n * w2);
            float ao = ma.ao * w0 + mb.ao * w1 + mc.ao * w2;
            float fade = ma.fade * w0 + mb.fade * w1 + mc.fade * w2;
            const float arm = (ma.part == kPartArm) * w0 + (mb.part == kPartArm) * w1 + (mc.part == kPartArm) * w2;
            if (arm > 0) fade *= 1 - arm * (1 - armEdge(px, py));

            Vec3 base = kSkin;
            float shine = 0.12f, inkHere = 0;
            // Nails, on the end bone's back, where all three corners lie on one finger.
            if (ma.part == mb.part && mb.part == mc.part && ma.part <= kPartPinky) {
                float along = ma.nailAlong * w0 + mb.nailAlong * w1 + mc.nailAlong * w2;
                float across = ma.nailAcross * w0 + mb.nailAcross * w1 + mc.nailAcross * w2;
                float facing = ma.nailFacing * w0 + mb.nailFacing * w1 + mc.nailFacing * w2;
                bool thumb = ma.part == kPartThumb;
                float halfLength = thumb ? 7.5f : 6.2f, centre = thumb ? -4.0f : -3.2f;
                float halfWidth = thumb ? 5.6f : 4.6f - 0.2f * float(ma.part - kPartIndex);
                float u = (along - centre) / halfLength, v = across / halfWidth;
                float e = (std::sqrt(u * u + v * v) - 1) * halfWidth;  // millimetres outside the nail's edge
                // Seen edge on, a nail would be a sliver: it shows only where it faces the viewer.
                float facingMask = smoothstep(0.05f, 0.3f, facing) * smoothstep(0.2f, 0.45f, nv.z);
                float inside = (1 - smoothstep(-mmPerSample, 0.0f, e)) * facingMask;
                base = lerp(kSkin, kNail, inside);
                shine = 0.12f + 0.3f * inside;
                float edge = 1 - smoothstep(seamWidth * 0.3f, seamWidth * 0.3f + mmPerSample, std::fabs(e));
                inkHere = std::max(inkHere, 0.55f * edge * facingMask);
            }
            // Where two chains meet face to face: a line along the seam.
            {
                float d[5];
                for (int k = 0; k < 5; ++k)
                    d[k] = ma.chain[size_t(k)] * w0 + mb.chain[size_t(k)] * w1 + mc.chain[size_t(k)] * w2;
                float d1 = 1e9f, d2 = 1e9f;
                for (float v : d) {
                    if (v < d1) {
                        d2 = d1;
                        d1 = v;
                    } else if (v < d2) {
                        d2 = v;
                    }
                }
                float seam = (1 - smoothstep(seamWidth * 0.5f, seamWidth * 0.5f + mmPerSample, d2 - d1)) *
                             (1 - smoothstep(1.0f, 2.2f, d2));
                inkHere = std::max(inkHere, seam);
            }
            float lambert = dot(nv, kLight) * 0.5f + 0.5f;
            float tone = smoothstep(0.28f, 0.72f, lambert);
            Vec3 col = lerp(kSkinShadow, base, tone) * (0.55f + 0.45f * ao);
            float spec = pow40(std::max(0.0f, dot(nv, kHalfway)));
            col += kWhite * (spec * shine);
            const float away = 1 - std::max(0.0f, nv.z);
            const float rim = away * away * away;
            col += Vec3{0.18f, 0.10f, 0.07f} * (rim * 0.35f);
            colour[i] = col;
            alpha[i] = fade;
            ink[i] = inkHere * fade;
        }

    // Contours: drawn where they are not behind a nearer surface.
    for (uint32_t si : bandSegs[size_t(band)]) {
        const Segment& s = segs[si];
        int ix0 = std::max(0, int(std::floor(std::min(s.x0, s.x1) - reach)));
        int ix1 = std::min(n - 1, int(std::ceil(std::max(s.x0, s.x1) + reach)));
        int iy0 = std::max(y0, int(std::floor(std::min(s.y0, s.y1) - reach)));
        int iy1 = std::min(y1 - 1, int(std::ceil(std::max(s.y0, s.y1) + reach)));
        for (int y = iy0; y <= iy1; ++y)
            for (int x = ix0; x <= ix1; ++x) {
                float t;
                float d = segmentDistance(float(x) + 0.5f, float(y) + 0.5f, s.x0, s.y0, s.x1, s.y1, &t);
                float cover = clamp01(lineHalf + 0.5f - d);
                if (cover <= 0) continue;
                size_t i = size_t(y) * n + x;
                float z = s.z0 + (s.z1 - s.z0) * t;
                if (zbuf[i] > kEmpty && z < zbuf[i] - kContourDepth) continue;
                // Outside the hand too: the silhouette's line lies half over the background.
                ink[i] = std::max(ink[i], cover * s.fade);
            }
    }

    // Down to the picture's pixels.
    const float norm = 1.0f / float(ss * ss);
    const int oxa = xa / ss, oxb = xb / ss;
    for (int oy = oy0; oy < oy1; ++oy) {
        clearOutput(oy, 0, oxa);
        clearOutput(oy, oxb, size);
        for (int ox = oxa; ox < oxb; ++ox) {
            Vec3 c{};
            float a = 0, cover = 0, fade = 0;
            int onFinger = 0;
            for (int sy = 0; sy < ss; ++sy)
                for (int sx = 0; sx < ss; ++sx) {
                    size_t i = size_t(oy * ss + sy) * n + (ox * ss + sx);
                    float k = ink[i];
                    if (triAt[i] >= 0) {
                        if (wantFingers) onFinger += onAFinger(mesh, tris[size_t(triAt[i])]);
                        Vec3 col = lerp(colour[i], kOutline, k);
                        float al = std::max(alpha[i], k);
                        c += col * al;
                        a += al;
                        cover += 1;
                        fade += alpha[i];
                    } else if (k > 0) {
                        c += kOutline * k;
                        a += k;
                        cover += k;
                        fade += k;
                    }
                }
            size_t o = size_t(oy) * size + ox;
            outColour[o] = c * norm;
            outAlpha[o] = a * norm;
            outCover[o] = cover * norm;
            outFade[o] = cover > 0 ? fade / cover : 0;
            if (wantFingers) outFingers[o] = uint8_t(onFinger * 255 / (ss * ss));
            if (outCover[o] >= kCovered) box.add(ox, oy);
        }
    }
    giveSamples(std::move(samples));
}

void HandRenderer::Impl::clearOutput(int oy, int from, int to) {
    const long row = long(oy) * size;
    if (wantFingers) std::fill(outFingers.begin() + row + from, outFingers.begin() + row + to, uint8_t(0));
    std::fill(outColour.begin() + row + from, outColour.begin() + row + to, Vec3{});
    std::fill(outAlpha.begin() + row + from, outAlpha.begin() + row + to, 0.0f);
    std::fill(outCover.begin() + row + from, outCover.begin() + row + to, 0.0f);
    std::fill(outFade.begin() + row + from, outFade.begin() + row + to, 0.0f);
}

void HandRenderer::Impl::outlineAndHalo(float outW, float haloW) {
    // Squared distance to the nearest pixel the hand covers at least half, and that pixel, in a
    // box around those pixels as far as the halo reaches: beyond it the outline and the halo add
    // nothing.
    BandBox covered;
    for (const BandBox& b : bandBoxes) covered.add(b);
    if (covered.x0 > covered.x1) return;
    const int reach = int(std::ceil(outW + haloW)) + 2;
    const int bx0 = std::max(0, covered.x0 - reach), bx1 = std::min(size - 1, covered.x1 + reach);
    const int by0 = std::max(0, covered.y0 - reach), by1 = std::min(size - 1, covered.y1 + reach);
    const int w = bx1 - bx0 + 1, h = by1 - by0 + 1;
    dist.resize(size_t(w) * h);
    nearest.resize(size_t(w) * h);
    pool.forEach(h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t from = size_t(by0 + y) * size + size_t(bx0 + x), i = size_t(y) * w + x;
            const bool in = outCover[from] >= kCovered;
            dist[i] = in ? 0 : 1e20f;
            nearest[i] = in ? int(from) : -1;
        }
    });
    // Columns a strip at a time (copied out and back, so each is one run in memory), then rows.
    constexpr int kStrip = 16;
    const int cx0 = covered.x0 - bx0, columns = covered.x1 - covered.x0 + 1;
    pool.forEach((columns + kStrip - 1) / kStrip, [&](int strip) {
        const int x0 = cx0 + strip * kStrip, count = std::min(kStrip, cx0 + columns - x0);
        std::vector<float> f(size_t(count) * h);
        std::vector<int> site(size_t(count) * h);
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < count; ++c) {
                f[size_t(c) * h + y] = dist[size_t(y) * w + x0 + c];
                site[size_t(c) * h + y] = nearest[size_t(y) * w + x0 + c];
            }
        DistanceScratch s;
        for (int c = 0; c < count; ++c) distance1d(&f[size_t(c) * h], &site[size_t(c) * h], h, by0, s);
        for (int y = 0; y < h; ++y)
            for (int c = 0; c < count; ++c) {
                dist[size_t(y) * w + x0 + c] = f[size_t(c) * h + y];
                nearest[size_t(y) * w + x0 + c] = site[size_t(c) * h + y];
            }
    });
    pool.forEach((h + kStrip - 1) / kStrip, [&](int strip) {
        DistanceScratch s;
        for (int y = strip * kStrip; y < std::min(h, (strip + 1) * kStrip); ++y)
            distance1d(&dist[size_t(y) * w], &nearest[size_t(y) * w], w, bx0, s);
    });
    pool.forEach(h, [&](int y) {
        for (int x = 0; x < w; ++x) {
            const size_t j = size_t(y) * w + x, i = size_t(by0 + y) * size + size_t(bx0 + x);
            float d = std::sqrt(dist[j]);
            float fade = nearest[j] >= 0 ? outFade[size_t(nearest[j])] : 0;
            float halo = (1 - smoothstep(outW + haloW - 1.2f, outW + haloW, d)) * fade;
            float line = (1 - smoothstep(outW - 0.6f, outW + 0.6f, d)) * fade;
            Vec3 under = kOutline * line + kWhite * ((1 - line) * halo);
            float underA = line + (1 - line) * halo;
            float a = outAlpha[i];
            outColour[i] = outColour[i] + under * (1 - a);
            outAlpha[i] = a + underA * (1 - a);
        }
    });
}

void HandRenderer::Impl::drawTrail(const std::vector<Vec3>& pts, bool bothWays, float mmPerPixel, float outW,
                                   float haloW) {
    trailLayer.w = trailLayer.h = 0;
    if (pts.size() < 2) return;
    const float half = 3.2f / mmPerPixel, headLength = 15.0f / mmPerPixel, headHalf = 10.0f / mmPerPixel;
    const float dot = 4.4f / mmPerPixel;
    // An arrowhead pointing along the path's last stretch, measured over the head's own length so
    // its direction is steady however finely the path is sampled.
    struct Head {
        float tip[2], left[2], right[2];
        float base[2];
    };
    auto headAt = [&](bool atEnd) {
        int last = atEnd ? int(pts.size()) - 1 : 0, step = atEnd ? -1 : 1;
        Vec3 tip = pts[size_t(last)];
        int k = last;
        while (k + step >= 0 && k + step < int(pts.size()) &&
               std::hypot(pts[size_t(k)].x - tip.x, pts[size_t(k)].y - tip.y) < headLength)
            k += step;
        float dx = tip.x - pts[size_t(k)].x, dy = tip.y - pts[size_t(k)].y, l = std::max(1e-6f, std::hypot(dx, dy));
        dx /= l;
        dy /= l;
        Head h;
        h.tip[0] = tip.x + dx * headLength * 0.25f;
        h.tip[1] = tip.y + dy * headLength * 0.25f;
        h.base[0] = h.tip[0] - dx * headLength;
        h.base[1] = h.tip[1] - dy * headLength;
        h.left[0] = h.base[0] - dy * headHalf;
        h.left[1] = h.base[1] + dx * headHalf;
        h.right[0] = h.base[0] + dy * headHalf;
        h.right[1] = h.base[1] - dx * headHalf;
        return h;
    };
    std::vector<Head> heads = {headAt(true)};
    if (bothWays) heads.push_back(headAt(false));

    float lo[2] = {1e9f, 1e9f}, hi[2] = {-1e9f, -1e9f};
    for (const Vec3& p : pts) {
        lo[0] = std::min(lo[0], p.x), lo[1] = std::min(lo[1], p.y);
        hi[0] = std::max(hi[0], p.x), hi[1] = std::max(hi[1], p.y);
    }
    const float reach = headLength + outW + haloW + 2;
    int x0 = std::max(0, int(lo[0] - reach)), x1 = std::min(size - 1, int(hi[0] + reach));
    int y0 = std::max(0, int(lo[1] - reach)), y1 = std::min(size - 1, int(hi[1] + reach));
    TrailLayer& layer = trailLayer;
    layer.x0 = x0, layer.y0 = y0;
    layer.w = std::max(0, x1 - x0 + 1), layer.h = std::max(0, y1 - y0 + 1);
    layer.colour.assign(size_t(layer.w) * layer.h, {});
    layer.alpha.assign(size_t(layer.w) * layer.h, 0);
    pool.forEach(layer.h, [&](int row) {
        int y = y0 + row;
        float py = float(y) + 0.5f;
        for (int x = x0; x <= x1; ++x) {
            float px = float(x) + 0.5f;
            float d = 1e9f;
            for (size_t k = 0; k + 1 < pts.size(); ++k) {
                float ax = pts[k].x, ay = pts[k].y, bx = pts[k + 1].x, by = pts[k + 1].y;
                d = std::min(d, segmentDistance(px, py, ax, ay, bx, by) - half);
            }
            for (const Head& h : heads) d = std::min(d, triangleDistance(px, py, h.tip, h.left, h.right));
            if (!bothWays) d = std::min(d, std::hypot(px - pts[0].x, py - pts[0].y) - dot);
            size_t i = size_t(row) * layer.w + (x - x0);
            float fill = 1 - smoothstep(-0.6f, 0.6f, d);
            float line = 1 - smoothstep(outW * 0.9f - 0.6f, outW * 0.9f + 0.6f, d);
            float halo = 1 - smoothstep(outW * 0.9f + haloW * 0.6f - 1.2f, outW * 0.9f + haloW * 0.6f, d);
            // Fill over outline over halo.
            layer.colour[i] =
                kArrow * fill + kOutline * ((1 - fill) * line) + kWhite * ((1 - fill) * (1 - line) * halo);
            layer.alpha[i] = fill + (1 - fill) * (line + (1 - line) * halo);
        }
    });
}

void HandRenderer::Impl::compositeTrail() {
    const TrailLayer& layer = trailLayer;
    pool.forEach(layer.h, [&](int row) {
        for (int x = 0; x < layer.w; ++x) {
            const size_t from = size_t(row) * layer.w + x;
            const size_t i = size_t(layer.y0 + row) * size + (layer.x0 + x);
            const float a = layer.alpha[from];
            if (a <= 0) continue;
            outColour[i] = layer.colour[from] + outColour[i] * (1 - a);
            outAlpha[i] = a + outAlpha[i] * (1 - a);
        }
    });
}

void HandRenderer::Impl::toPicture(Picture& out) {
    out.width = out.height = size;
    out.rgba.resize(size_t(size) * size * 4);
    pool.forEach(size, [&](int y) {
        for (int x = 0; x < size; ++x) {
            size_t i = size_t(y) * size + x;
            float a = clamp01(outAlpha[i]);
            Vec3 c = a > 0 ? outColour[i] * (1.0f / a) : Vec3{};
            uint8_t* p = &out.rgba[i * 4];
            p[0] = toByte(c.x);
            p[1] = toByte(c.y);
            p[2] = toByte(c.z);
            p[3] = toByte(a);
        }
    });
}

void HandRenderer::draw(const Pose& pose, const View& view, const Framing& framing, int size, Picture& out,
                        const DrawOptions& options) {
    Impl& m = *impl_;
    const std::shared_ptr<const HandMesh> held = m.meshFor(pose, options.meshCell);
    const HandMesh& mesh = *held;
    m.size = size;
    m.ss = std::max(1, options.supersample);
    m.n = size * m.ss;
    const int n = m.n;
    const size_t outPixels = size_t(size) * size;  // every one written by its band
    m.outColour.resize(outPixels);
    m.outAlpha.resize(outPixels);
    m.outCover.resize(outPixels);
    m.outFade.resize(outPixels);
    m.wantFingers = options.fingers;
    m.armClear = options.armClear;
    if (m.wantFingers) m.outFingers.resize(outPixels);

    // Model -> view: the movement, the mirror for a left hand, then the viewer's turn about the
    // framing's centre.
    Rigid motion = motionAt(pose, movementAt(pose.motion, options.seconds));
    const float mirror = view.leftHanded ? -1.0f : 1.0f;
    Mat3 turn = rotation({1, 0, 0}, radians(view.pitch)) * rotation({0, 1, 0}, radians(view.yaw));
    Vec3 centre = {framing.centre.x * mirror, framing.centre.y, framing.centre.z};
    const float scale = float(n) / framing.span;  // samples per millimetre
    auto toView = [&](Vec3 w) {
        w.x *= mirror;
        return turn * (w - centre);
    };
    m.sv.resize(mesh.vertices.size());
    const int chunks = std::max(1, int(mesh.vertices.size() / 4096));
    m.pool.forEach(chunks, [&](int c) {
        size_t a = mesh.vertices.size() * size_t(c) / size_t(chunks),
               b = mesh.vertices.size() * size_t(c + 1) / size_t(chunks);
        for (size_t i = a; i < b; ++i) {
            const MeshVertex& v = mesh.vertices[i];
            Vec3 q = toView(motion * v.p);
            Vec3 nn = motion.r * v.n;
            nn.x *= mirror;
            m.sv[i] = {(q.x * scale) + n * 0.5f, n * 0.5f - q.y * scale, q.z, turn * nn};
        }
    });

    // Front faces to rasterise, contour segments from every face; each filed under the bands it
    // touches. The faces are taken in runs, one task each, and the runs joined in order, so the
    // bands see the faces in the mesh's order whatever the number of threads.
    const int bands = (size + kBandOutputRows - 1) / kBandOutputRows;
    const float bandHeight = float(kBandOutputRows * m.ss);
    const float lineHalf = float(size) / 420.0f * options.lineScale * float(m.ss);
    const size_t faces = mesh.triangles.size() / 3;
    const int runs = int(std::clamp<size_t>(faces / 2048, 1, 64));
    m.runs.resize(size_t(runs));
    m.pool.forEach(runs, [&](int r) {
        Impl::Run& run = m.runs[size_t(r)];
        run.tris.clear();
        run.segs.clear();
        run.bandTris.resize(size_t(bands));
        run.bandSegs.resize(size_t(bands));
        for (auto& list : run.bandTris) list.clear();
        for (auto& list : run.bandSegs) list.clear();
        const size_t f0 = faces * size_t(r) / size_t(runs), f1 = faces * size_t(r + 1) / size_t(runs);
        for (size_t f = f0; f < f1; ++f) {
            const size_t t = f * 3;
            uint32_t i0 = mesh.triangles[t], i1 = mesh.triangles[t + 1], i2 = mesh.triangles[t + 2];
            const ScreenVertex &a = m.sv[i0], &b = m.sv[i1], &c = m.sv[i2];
            // Screen y points down, so a face toward the viewer turns clockwise; the mirror turns it back.
            float signedArea = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
            if (-signedArea * mirror > 0) {
                float miny = std::min(a.y, std::min(b.y, c.y)), maxy = std::max(a.y, std::max(b.y, c.y));
                int b0 = std::max(0, int(miny / bandHeight)), b1 = std::min(bands - 1, int(maxy / bandHeight));
                uint32_t index = uint32_t(run.tris.size());
                run.tris.push_back({{i0, i1, i2}, signedArea});
                for (int k = b0; k <= b1; ++k) run.bandTris[size_t(k)].push_back(index);
            }
            float g[3] = {a.n.z, b.n.z, c.n.z};
            int neg = (g[0] < 0) + (g[1] < 0) + (g[2] < 0);
            if (neg == 0 || neg == 3) continue;
            const ScreenVertex* v[3] = {&a, &b, &c};
            const MeshVertex* mv[3] = {&mesh.vertices[i0], &mesh.vertices[i1], &mesh.vertices[i2]};
            float pts[2][4];
            int found = 0;
            for (int e = 0; e < 3 && found < 2; ++e) {
                int p = e, q = (e + 1) % 3;
                if ((g[p] < 0) == (g[q] < 0)) continue;
                float sp = g[p] / (g[p] - g[q]);
                pts[found][0] = v[p]->x + (v[q]->x - v[p]->x) * sp;
                pts[found][1] = v[p]->y + (v[q]->y - v[p]->y) * sp;
                pts[found][2] = v[p]->z + (v[q]->z - v[p]->z) * sp;
                pts[found][3] = mv[p]->fade + (mv[q]->fade - mv[p]->fade) * sp;
                ++found;
            }
            if (found < 2) continue;
            Segment sg{
                pts[0][0], pts[0][1], pts[0][2], pts[1][0], pts[1][1], pts[1][2], (pts[0][3] + pts[1][3]) * 0.5f};
            if (mv[0]->part == kPartArm || mv[1]->part == kPartArm || mv[2]->part == kPartArm)
                sg.fade *= m.armEdge((sg.x0 + sg.x1) * 0.5f, (sg.y0 + sg.y1) * 0.5f);
            float miny = std::min(sg.y0, sg.y1) - lineHalf - 1, maxy = std::max(sg.y0, sg.y1) + lineHalf + 1;
            int b0 = std::max(0, int(miny / bandHeight)), b1 = std::min(bands - 1, int(maxy / bandHeight));
            uint32_t index = uint32_t(run.segs.size());
            run.segs.push_back(sg);
            for (int k = b0; k <= b1; ++k) run.bandSegs[size_t(k)].push_back(index);
        }
    });
    m.tris.clear();
    m.segs.clear();
    std::vector<uint32_t> triBase(static_cast<size_t>(runs)), segBase(static_cast<size_t>(runs));
    for (int r = 0; r < runs; ++r) {
        const Impl::Run& run = m.runs[size_t(r)];
        triBase[size_t(r)] = uint32_t(m.tris.size());
        segBase[size_t(r)] = uint32_t(m.segs.size());
        m.tris.insert(m.tris.end(), run.tris.begin(), run.tris.end());
        m.segs.insert(m.segs.end(), run.segs.begin(), run.segs.end());
    }
    m.bandTris.resize(size_t(bands));
    m.bandSegs.resize(size_t(bands));
    m.bandBoxes.resize(size_t(bands));
    m.pool.forEach(bands, [&](int k) {
        std::vector<uint32_t>& bt = m.bandTris[size_t(k)];
        std::vector<uint32_t>& bs = m.bandSegs[size_t(k)];
        bt.clear();
        bs.clear();
        for (int r = 0; r < runs; ++r) {
            for (uint32_t i : m.runs[size_t(r)].bandTris[size_t(k)]) bt.push_back(i + triBase[size_t(r)]);
            for (uint32_t i : m.runs[size_t(r)].bandSegs[size_t(k)]) bs.push_back(i + segBase[size_t(r)]);
        }
    });

    const float mmPerSample = framing.span / float(n);
    m.pool.forEach(bands, [&](int band) { m.bandWork(band, mesh, mmPerSample, lineHalf); });

    const float outW = float(size) / 190.0f * options.lineScale, haloW = float(size) / 75.0f * options.lineScale;
    m.outlineAndHalo(outW, haloW);
    if (options.trail) {
        MotionTrail trail = motionTrail(pose);
        std::vector<Vec3> screen;
        const float px = float(size) / framing.span;
        for (const Vec3& p : trail.points) {
            Vec3 q = toView(p);
            screen.push_back({q.x * px + size * 0.5f, size * 0.5f - q.y * px, q.z});
        }
        std::vector<Vec3> key = screen;
        key.push_back({float(size), outW, haloW});
        key.push_back({trail.bothWays ? 1.0f : 0.0f, 0, 0});
        const bool same = key.size() == m.trailLayer.key.size() &&
                          std::equal(key.begin(), key.end(), m.trailLayer.key.begin(),
                                     [](Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; });
        if (!same) {
            m.drawTrail(screen, trail.bothWays, framing.span / float(size), outW, haloW);
            m.trailLayer.key = std::move(key);
        }
        m.compositeTrail();
    }
    m.toPicture(out);
    if (m.wantFingers) out.fingers = m.outFingers;
    else
        out.fingers.clear();
}

}  // namespace hand
