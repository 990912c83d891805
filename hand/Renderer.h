// Draws a pose into RGBA pixels in the app's one style: soft shading in one skin tone, dark
// outlines (the silhouette, where one part passes in front of another, and where fingers meet),
// nails, a white sticker halo, and the movement's path as an arrow. Our own z-buffered software
// rasteriser over the hand's mesh, spread over a few threads; no GPU, no other library.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "hand/Pose.h"

namespace hand {

struct HandMesh;
class ThreadPool;

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;  // straight (not premultiplied) alpha, rows from the top
    // With DrawOptions::fingers, per pixel how much of it the fingers and the thumb cover, 0 to
    // 255, where they are the nearest surface (a finger behind the palm is not seen); else empty.
    std::vector<uint8_t> fingers;
};

// The viewer's turn around the hand, in degrees, and which hand signs.
struct View {
    float yaw = 0;            // about the vertical; positive turns the side facing the viewer toward the right
    float pitch = 0;          // about the horizontal; positive turns it downward (the top comes forward)
    bool leftHanded = false;  // the mirror image, movement and path included
};

// The square of the signer's space a picture shows: `span` millimetres across, around `centre`
// (the view turns about it). Every sign uses the one span, so every hand is drawn at one scale.
struct Framing {
    Vec3 centre;
    float span = 250;
};
// Centred on the pose's hand over its whole movement, at the common span.
Framing framingFor(const Pose& pose);

struct DrawOptions {
    float seconds = 0;      // time into the movement's loop
    bool trail = true;      // draw the movement's path
    int supersample = 2;    // samples per pixel along each axis
    float meshCell = 1.5f;  // millimetres; smaller for large prints
    float lineScale = 1;    // outline widths relative to the picture's size
    bool fingers = false;   // also tell which pixels show the fingers (Picture::fingers)
    // The forearm is gone this far inside the picture's edge, as a share of its side, and fades
    // in over as much again, so it never ends at the edge nor reaches what lies beside it.
    float armClear = 0.05f;
};

class HandRenderer {
public:
    explicit HandRenderer(int threads = 1);
    ~HandRenderer();
    HandRenderer(const HandRenderer&) = delete;
    HandRenderer& operator=(const HandRenderer&) = delete;

    // Draws into `out`, size x size pixels (transparent where there is no hand).
    void draw(const Pose& pose, const View& view, const Framing& framing, int size, Picture& out,
              const DrawOptions& options = {});
    int threads() const;

    // Builds the meshes of `poses` ahead, one after another on a thread of the renderer's own,
    // so that the first draw of one of them costs an ordinary frame (a card shows the next and
    // the previous sign's hand that way). Replaces what an earlier call asked for and has not
    // begun; a draw of a pose whose mesh is being built waits for it instead of building it
    // again. The poses are read at the call: they need not outlive it.
    void prepare(const std::vector<const Pose*>& poses, float meshCell = DrawOptions{}.meshCell);
    // Abandons the builds asked for (the one under way stops within a few milliseconds) and
    // returns once the renderer's own thread has ended.
    void stopPreparing();
    // Returns once every mesh asked for is built (or abandoned).
    void waitPrepared();
    // Whether the renderer's own thread is there, building or about to.
    bool preparing() const;
    // Stops the builds ahead and frees what the renderer holds between draws: the meshes kept,
    // the buffers of the picture last drawn. For when the screen drawing with it goes; the next
    // draw makes what it needs again.
    void release();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace hand
