// A triangle mesh of the hand's skin, made from its distance field (surface nets on a grid of
// small cubes, each vertex moved onto the surface), with what the renderer shades by.
#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

#include "hand/Shape.h"

namespace hand {

class ThreadPool;

struct MeshVertex {
    Vec3 p, n;       // position and outward normal, signer's frame
    float ao = 1;    // ambient light reaching the point: 0 in a deep fold, 1 in the open
    float fade = 1;  // 1, falling to 0 along the forearm, which fades out instead of ending
    // Distance to each chain's own skin, for the lines where fingers meet.
    std::array<float, 5> chain{};
    // Where the point lies relative to its chain's nail: along the end bone from the tip's
    // centre, across it, and how much the skin faces the nail's side. Far off for non-fingers.
    float nailAlong = -100, nailAcross = 0, nailFacing = -1;
    uint8_t part = kPartPalm;
};

struct HandMesh {
    std::vector<MeshVertex> vertices;
    std::vector<uint32_t> triangles;  // three vertex indices each, wound counter-clockwise seen from outside
    Vec3 lo, hi;                      // bounds of the vertices
};

// `cell`: the cube's edge in millimetres (1.5 suits a card; smaller for print sizes). When `stop`
// turns true the build gives up within a block of the grid and returns an empty mesh.
HandMesh buildMesh(const Skeleton& skeleton, float cell, ThreadPool* pool = nullptr,
                   const std::atomic<bool>* stop = nullptr);

}  // namespace hand
