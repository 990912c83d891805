// Surface nets: the field is sampled only in blocks of cubes near the skin (the rest of the box
// is far inside or outside and is skipped), one vertex per cube that the surface crosses, one
// quad per crossed edge. Blocks are independent, so they spread over the threads.
#include "hand/Mesh.h"

#include "hand/ThreadPool.h"

namespace hand {
namespace {

constexpr int kBlock = 4;  // cubes along a block's edge
constexpr int kBlockPoints = kBlock + 1;

struct Block {
    int bx, by, bz;
    HandShape::CapsuleMask mask = 0;
    float value[kBlockPoints * kBlockPoints * kBlockPoints] = {};
    int local[kBlock * kBlock * kBlock] = {};  // vertex of each cube within the block, or -1
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> triangles;
    uint32_t first = 0;  // index of the block's first vertex in the mesh
};

struct Grid {
    Vec3 origin;
    float cell;
    int nbx, nby, nbz;
    std::vector<int> blockAt;  // active block of each block place, or -1
    std::vector<Block> blocks;

    int find(int bx, int by, int bz) const {
        if (bx < 0 || by < 0 || bz < 0 || bx >= nbx || by >= nby || bz >= nbz) return -1;
        return blockAt[(size_t(bz) * nby + by) * nbx + bx];
    }
    // The mesh vertex of cube (i, j, k), or -1.
    int vertexOf(int i, int j, int k) const {
        int b = find(i / kBlock, j / kBlock, k / kBlock);
        if (b < 0) return -1;
        const Block& blk = blocks[size_t(b)];
        int l = blk.local[((k % kBlock) * kBlock + (j % kBlock)) * kBlock + (i % kBlock)];
        return l < 0 ? -1 : int(blk.first) + l;
    }
};

inline float& at(Block& b, int x, int y, int z) { return b.value[(z * kBlockPoints + y) * kBlockPoints + x]; }

const int kCorner[8][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}};
const int kEdge[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 2}, {1, 3},
                          {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

MeshVertex makeVertex(const HandShape& shape, const Skeleton& skel, Vec3 p, HandShape::CapsuleMask mask, Vec3 lo,
                      Vec3 hi) {
    // Onto the surface: a Newton step along the gradient, kept within the cube's neighbourhood.
    // The averaged crossings already lie within a fraction of a cube of it, so the gradient there
    // serves as the normal too.
    Vec3 n = shape.normal(p, mask);
    p = p - n * shape.distance(p, mask);
    p = {std::min(hi.x, std::max(lo.x, p.x)), std::min(hi.y, std::max(lo.y, p.y)), std::min(hi.z, std::max(lo.z, p.z))};
    MeshVertex v;
    v.p = p;
    v.n = n;
    const float steps[4] = {1.5f, 3.5f, 6.5f, 10.0f}, weights[4] = {0.5f, 0.25f, 0.15f, 0.1f};
    float occlusion = 0;
    for (int k = 0; k < 4; ++k)
        occlusion += weights[k] * std::max(0.0f, steps[k] - shape.distance(p + v.n * steps[k], mask)) / steps[k];
    v.ao = clamp01(1 - 1.4f * occlusion);
    v.fade = 1 - smoothstep(40, 80, shape.alongForearm(p));
    v.chain = shape.chainDistances(p, mask);
    for (float& c : v.chain) c = std::min(c, 20.0f);
    v.part = shape.part(p, mask);
    if (v.part <= kPartPinky) {
        const Capsule& end = skel.bones[v.part][2];
        const BoneFrame& f = skel.frames[v.part][2];
        Vec3 rel = p - end.b;
        v.nailAlong = dot(rel, f.along);
        v.nailAcross = dot(rel, f.side);
        v.nailFacing = -dot(v.n, f.pad);
    }
    return v;
}

// The field at the block's points, exactly only where the skin can be. The block is taken as
// eight parts of 2 x 2 x 2 cubes: where the field at a part's centre lies farther from zero than
// kFarParts cubes, every point of the part lies more than a cube's edge (times the field's
// steepest slope) from the skin, on the centre's side, so no crossed edge and no crossed cube
// touches it and the centre's value stands in for it. Where a point is in a near part too, it is
// sampled. The mesh is the same as from every point sampled.
void sampleBlock(const HandShape& shape, Block& b, Vec3 base, float cell) {
    // Each capsule's distance changes at most as fast as the point moves, and so do the blends
    // of them; the forearm's widening makes its field a little steeper: 1.1 leaves room for it.
    constexpr float kSlope = 1.1f;
    constexpr float kFarParts = kSlope * (1 + 1.7320508f) + 0.01f;  // one edge, plus a part's half diagonal
    constexpr int kPoints = kBlockPoints * kBlockPoints * kBlockPoints;
    bool exact[kPoints] = {};
    bool known[kPoints] = {};
    for (int pz = 0; pz < 2; ++pz)
        for (int py = 0; py < 2; ++py)
            for (int px = 0; px < 2; ++px) {
                const Vec3 centre = base + Vec3{float(2 * px + 1), float(2 * py + 1), float(2 * pz + 1)} * cell;
                const float d = shape.distance(centre, b.mask);
                const bool far = std::fabs(d) > kFarParts * cell;
                for (int z = 2 * pz; z <= 2 * pz + 2; ++z)
                    for (int y = 2 * py; y <= 2 * py + 2; ++y)
                        for (int x = 2 * px; x <= 2 * px + 2; ++x) {
                            const int i = (z * kBlockPoints + y) * kBlockPoints + x;
                            if (!far) {
                                exact[i] = true;
                            } else if (!known[i]) {
                                b.value[i] = d;
                                known[i] = true;
                            }
                        }
            }
    for (int z = 0; z < kBlockPoints; ++z)
        for (int y = 0; y < kBlockPoints; ++y)
            for (int x = 0; x < kBlockPoints; ++x) {
                const int i = (z * kBlockPoints + y) * kBlockPoints + x;
                if (exact[i]) b.value[i] = shape.distance(base + Vec3{float(x), float(y), float(z)} * cell, b.mask);
            }
}

// Adds a triangle wound counter-clockwise as seen from outside (the side the normals point to).
void triangle(Block& b, const std::vector<MeshVertex>& v, uint32_t i0, uint32_t i1, uint32_t i2) {
    Vec3 face = cross(v[i1].p - v[i0].p, v[i2].p - v[i0].p);
    if (dot(face, v[i0].n + v[i1].n + v[i2].n) < 0) std::swap(i1, i2);
    b.triangles.insert(b.triangles.end(), {i0, i1, i2});
}

}  // namespace

HandMesh buildMesh(const Skeleton& skeleton, float cell, ThreadPool* pool, const std::atomic<bool>* stop) {
    auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
    HandShape shape(skeleton);
    Vec3 lo, hi;
    shape.bounds(lo, hi);
    lo = lo - Vec3{2, 2, 2} * cell;
    hi = hi + Vec3{2, 2, 2} * cell;
    Grid g;
    g.origin = lo;
    g.cell = cell;
    const float span = cell * kBlock;
    g.nbx = int(std::ceil((hi.x - lo.x) / span));
    g.nby = int(std::ceil((hi.y - lo.y) / span));
    g.nbz = int(std::ceil((hi.z - lo.z) / span));
    g.blockAt.assign(size_t(g.nbx) * g.nby * g.nbz, -1);

    // Which blocks the skin may cross: their centre lies within half a diagonal of it (with room
    // for the blends, which pull the field a little below the nearest distance).
    const float reach = span * 0.8661f + 4.0f;
    std::vector<HandShape::CapsuleMask> masks(g.blockAt.size(), 0);
    std::vector<uint8_t> active(g.blockAt.size(), 0);
    auto classify = [&](int bz) {
        if (stopped()) return;
        for (int by = 0; by < g.nby; ++by)
            for (int bx = 0; bx < g.nbx; ++bx) {
                size_t idx = (size_t(bz) * g.nby + by) * g.nbx + bx;
                Vec3 blo = g.origin + Vec3{float(bx), float(by), float(bz)} * span;
                Vec3 bhi = blo + Vec3{span, span, span};
                // Neighbouring blocks see different capsules but agree on the signs near the
                // skin, so the cubes they share join without holes.
                HandShape::CapsuleMask m = shape.near(blo, bhi);
                if (!m) continue;
                float d = shape.distance((blo + bhi) * 0.5f, m);
                if (std::fabs(d) > reach) continue;
                masks[idx] = m;
                active[idx] = 1;
            }
    };
    if (pool) pool->forEach(g.nbz, classify);
    else
        for (int bz = 0; bz < g.nbz; ++bz) classify(bz);
    if (stopped()) return {};
    for (int bz = 0; bz < g.nbz; ++bz)
        for (int by = 0; by < g.nby; ++by)
            for (int bx = 0; bx < g.nbx; ++bx) {
                size_t idx = (size_t(bz) * g.nby + by) * g.nbx + bx;
                if (!active[idx]) continue;
                g.blockAt[idx] = int(g.blocks.size());
                Block b;
                b.bx = bx, b.by = by, b.bz = bz;
                b.mask = masks[idx];
                g.blocks.push_back(std::move(b));
            }

    // Sample each block and place a vertex in every cube the surface crosses.
    auto sample = [&](int bi) {
        if (stopped()) return;
        Block& b = g.blocks[size_t(bi)];
        Vec3 base = g.origin + Vec3{float(b.bx), float(b.by), float(b.bz)} * span;
        sampleBlock(shape, b, base, cell);
        for (int z = 0; z < kBlock; ++z)
            for (int y = 0; y < kBlock; ++y)
                for (int x = 0; x < kBlock; ++x) {
                    int& slot = b.local[(z * kBlock + y) * kBlock + x];
                    slot = -1;
                    float v[8];
                    int inside = 0;
                    for (int c = 0; c < 8; ++c) {
                        v[c] = at(b, x + kCorner[c][0], y + kCorner[c][1], z + kCorner[c][2]);
                        inside += v[c] < 0;
                    }
                    if (inside == 0 || inside == 8) continue;
                    Vec3 sum{};
                    int n = 0;
                    for (auto& e : kEdge) {
                        float a = v[e[0]], c = v[e[1]];
                        if ((a < 0) == (c < 0)) continue;
                        float t = a / (a - c);
                        Vec3 pa = {float(kCorner[e[0]][0]), float(kCorner[e[0]][1]), float(kCorner[e[0]][2])};
                        Vec3 pc = {float(kCorner[e[1]][0]), float(kCorner[e[1]][1]), float(kCorner[e[1]][2])};
                        sum += lerp(pa, pc, t);
                        ++n;
                    }
                    Vec3 cubeLo = base + Vec3{float(x), float(y), float(z)} * cell;
                    Vec3 p = cubeLo + sum * (cell / float(n));
                    Vec3 slack = Vec3{cell, cell, cell} * 0.5f;
                    slot = int(b.vertices.size());
                    b.vertices.push_back(makeVertex(shape, skeleton, p, b.mask, cubeLo - slack,
                                                    cubeLo + Vec3{cell, cell, cell} + slack));
                }
    };
    const int nblocks = int(g.blocks.size());
    if (pool) pool->forEach(nblocks, sample);
    else
        for (int i = 0; i < nblocks; ++i) sample(i);
    if (stopped()) return {};

    HandMesh mesh;
    uint32_t count = 0;
    for (Block& b : g.blocks) {
        b.first = count;
        count += uint32_t(b.vertices.size());
    }
    mesh.vertices.reserve(count);
    for (const Block& b : g.blocks) mesh.vertices.insert(mesh.vertices.end(), b.vertices.begin(), b.vertices.end());
    const std::vector<MeshVertex>& verts = mesh.vertices;

    // One quad per crossed edge, between the four cubes around it.
    auto connect = [&](int bi) {
        if (stopped()) return;
        Block& b = g.blocks[size_t(bi)];
        for (int z = 0; z < kBlock; ++z)
            for (int y = 0; y < kBlock; ++y)
                for (int x = 0; x < kBlock; ++x) {
                    int i = b.bx * kBlock + x, j = b.by * kBlock + y, k = b.bz * kBlock + z;
                    float v0 = at(b, x, y, z);
                    const int dirs[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
                    for (int axis = 0; axis < 3; ++axis) {
                        float v1 = at(b, x + dirs[axis][0], y + dirs[axis][1], z + dirs[axis][2]);
                        if ((v0 < 0) == (v1 < 0)) continue;
                        // The other two axes, and the four cubes sharing this edge.
                        int u = (axis + 1) % 3, w = (axis + 2) % 3;
                        int c[4];
                        bool ok = true;
                        for (int q = 0; q < 4; ++q) {
                            int idx[3] = {i, j, k};
                            idx[u] -= (q == 0 || q == 3) ? 1 : 0;
                            idx[w] -= (q == 0 || q == 1) ? 1 : 0;
                            c[q] = g.vertexOf(idx[0], idx[1], idx[2]);
                            ok = ok && c[q] >= 0;
                        }
                        if (!ok) continue;
                        // Split along the shorter diagonal: fewer slivers across a bend.
                        float d02 = length(verts[size_t(c[0])].p - verts[size_t(c[2])].p);
                        float d13 = length(verts[size_t(c[1])].p - verts[size_t(c[3])].p);
                        auto t = [&](int a0, int a1, int a2) {
                            triangle(b, verts, uint32_t(c[a0]), uint32_t(c[a1]), uint32_t(c[a2]));
                        };
                        if (d02 <= d13) {
                            t(0, 1, 2);
                            t(0, 2, 3);
                        } else {
                            t(0, 1, 3);
                            t(1, 2, 3);
                        }
                    }
                }
    };
    if (pool) pool->forEach(nblocks, connect);
    else
        for (int i = 0; i < nblocks; ++i) connect(i);
    if (stopped()) return {};

    size_t tris = 0;
    for (const Block& b : g.blocks) tris += b.triangles.size();
    mesh.triangles.reserve(tris);
    for (const Block& b : g.blocks) mesh.triangles.insert(mesh.triangles.end(), b.triangles.begin(), b.triangles.end());
    mesh.lo = {1e9f, 1e9f, 1e9f};
    mesh.hi = {-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : mesh.vertices) {
        mesh.lo = {std::min(mesh.lo.x, v.p.x), std::min(mesh.lo.y, v.p.y), std::min(mesh.lo.z, v.p.z)};
        mesh.hi = {std::max(mesh.hi.x, v.p.x), std::max(mesh.hi.y, v.p.y), std::max(mesh.hi.z, v.p.z)};
    }
    return mesh;
}

}  // namespace hand
