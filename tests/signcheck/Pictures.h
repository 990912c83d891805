// Test frames from the app's own sign pictures: a sign laid over a background, as a camera
// would see a hand held up in a room.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace signcheck::test {

struct Frame {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
};

struct Scene {
    // The sign's height as a share of the frame's; its centre, in shares of the frame.
    float handShare = 0.45f, cx = 0.5f, cy = 0.55f;
    // A plain wall, or a room: soft light from above, a darker floor, some texture.
    bool room = true;
};

// The sign picture "zorvik/<item>@2x.png" over `scene` in a w x h frame; empty on failure.
Frame signFrame(const std::string& item, int w, int h, const Scene& scene = {});
// A square RGBA picture (straight alpha, rows from the top) over `scene` in a w x h frame.
Frame pictureFrame(const uint8_t* rgba, int side, int w, int h, const Scene& scene = {});

}  // namespace signcheck::test
