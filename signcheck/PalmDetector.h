// The palm detector: one pass of the SSD network over a whole frame, its 2016 anchors decoded
// and overlapping boxes merged, the best palm returned.
#pragma once
#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <optional>
#include <string>

#include "signcheck/HandPoints.h"

namespace signcheck {

// Reads an ONNX network; false with `error` set when it can't.
bool loadNetwork(const std::string& onnxPath, cv::dnn::Net& net, std::string& error);

struct Palm {
    float score = 0;
    float cx = 0, cy = 0, w = 0, h = 0;  // pixels of the frame
    // Seven keypoints: 0 the wrist's centre, 2 the middle finger's base, others unused here.
    std::array<cv::Point2f, 7> keypoints;
};

class PalmDetector {
public:
    bool load(const std::string& onnxPath, std::string& error);
    // `rgb`: CV_8UC3. The highest-scoring palm over kMinScore, if any.
    std::optional<Palm> detect(const cv::Mat& rgb);

    static constexpr float kMinScore = 0.5f;

private:
    cv::dnn::Net net_;
    std::vector<cv::Point2f> anchors_;
};

}  // namespace signcheck
