// Decoding pictures and videos to packed RGB through ffmpeg's libraries: one reader for a video
// file or a single picture (which reads as a video of one frame).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eng::camera {

struct RgbFrame {
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
};

class VideoReader {
public:
    VideoReader();
    ~VideoReader();
    // Frames larger than maxW x maxH are shrunk to fit, keeping their shape.
    bool open(const std::string& path, int maxW, int maxH, std::string& error);
    // The next frame; false at the end or on a decoding error (then `error` says which).
    bool next(RgbFrame& frame, std::string& error);
    // Frames per second as the file states it, or 0 if it doesn't.
    double rate() const;

private:
    struct State;
    std::unique_ptr<State> s_;
};

}  // namespace eng::camera
