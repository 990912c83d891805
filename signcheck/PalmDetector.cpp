// Decoding follows the network's training set-up: a 192 px square input, anchors one per cell
// centre on a 24 x 24 grid (2 per cell) and a 12 x 12 grid (6 per cell), box and keypoint
// offsets in input pixels from their anchor.
#include "signcheck/PalmDetector.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "signcheck/DepthwiseConvolution.h"

namespace signcheck {

namespace {

constexpr int kInput = 192;
constexpr int kAnchors = 2016;
constexpr int kValues = 18;  // box (cx, cy, w, h), then 7 keypoints (x, y)
constexpr float kMergeIou = 0.3f;

float sigmoid(float v) { return 1.f / (1.f + std::exp(-std::clamp(v, -80.f, 80.f))); }

struct Candidate {
    float score;
    float v[kValues];  // decoded, in input units 0..1
};

float iou(const Candidate& a, const Candidate& b) {
    float ax0 = a.v[0] - a.v[2] / 2, ax1 = a.v[0] + a.v[2] / 2, ay0 = a.v[1] - a.v[3] / 2, ay1 = a.v[1] + a.v[3] / 2;
    float bx0 = b.v[0] - b.v[2] / 2, bx1 = b.v[0] + b.v[2] / 2, by0 = b.v[1] - b.v[3] / 2, by1 = b.v[1] + b.v[3] / 2;
    float iw = std::max(0.f, std::min(ax1, bx1) - std::max(ax0, bx0));
    float ih = std::max(0.f, std::min(ay1, by1) - std::max(ay0, by0));
    float inter = iw * ih, uni = a.v[2] * a.v[3] + b.v[2] * b.v[3] - inter;
    return uni > 0 ? inter / uni : 0;
}

}  // namespace

bool loadNetwork(const std::string& onnxPath, cv::dnn::Net& net, std::string& error) {
    useOwnDepthwiseConvolution();
    try {
        net = cv::dnn::readNetFromONNX(onnxPath);
    } catch (const cv::Exception& e) {
        error = "can't read " + onnxPath + ": " + e.what();
        return false;
    }
    if (net.empty()) error = "can't read " + onnxPath;
    return !net.empty();
}

bool PalmDetector::load(const std::string& onnxPath, std::string& error) {
    if (!loadNetwork(onnxPath, net_, error)) return false;
    anchors_.clear();
    for (auto [grid, perCell] : {std::pair{24, 2}, std::pair{12, 6}})
        for (int y = 0; y < grid; ++y)
            for (int x = 0; x < grid; ++x)
                for (int k = 0; k < perCell; ++k) anchors_.push_back({(x + 0.5f) / grid, (y + 0.5f) / grid});
    return true;
}

std::optional<Palm> PalmDetector::detect(const cv::Mat& rgb) {
    // Letterboxed onto a black square, as the network was trained.
    int side = std::max(rgb.cols, rgb.rows);
    int ox = (side - rgb.cols) / 2, oy = (side - rgb.rows) / 2;
    cv::Mat square(side, side, CV_8UC3, cv::Scalar::all(0));
    rgb.copyTo(square(cv::Rect(ox, oy, rgb.cols, rgb.rows)));
    cv::Mat small;
    cv::resize(square, small, cv::Size(kInput, kInput), 0, 0, cv::INTER_AREA);
    net_.setInput(cv::dnn::blobFromImage(small, 1.0 / 255));
    std::vector<cv::Mat> out;
    net_.forward(out, std::vector<cv::String>{"Identity", "Identity_1"});
    if (out.size() != 2 || out[0].total() != size_t(kAnchors * kValues) || out[1].total() != size_t(kAnchors))
        return std::nullopt;
    const float* raw = out[0].ptr<float>();
    const float* logits = out[1].ptr<float>();

    std::vector<Candidate> found;
    for (int i = 0; i < kAnchors; ++i) {
        float score = sigmoid(logits[i]);
        if (score < kMinScore) continue;
        Candidate c{score, {}};
        const float* r = raw + i * kValues;
        for (int k = 0; k < kValues; ++k) {
            float anchor = k < 2 || k >= 4 ? ((k % 2) == 0 ? anchors_[i].x : anchors_[i].y) : 0.f;
            c.v[k] = r[k] / kInput + anchor;
        }
        found.push_back(c);
    }
    if (found.empty()) return std::nullopt;
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
    // The best box, averaged with every box that overlaps it, weighted by score: steadier than
    // the single best anchor.
    const Candidate& best = found.front();
    Candidate merged{best.score, {}};
    float total = 0;
    for (const Candidate& c : found) {
        if (iou(best, c) < kMergeIou) continue;
        for (int k = 0; k < kValues; ++k) merged.v[k] += c.v[k] * c.score;
        total += c.score;
    }
    for (float& v : merged.v) v /= total;

    Palm palm;
    palm.score = best.score;
    auto px = [&](float u) { return u * side - ox; };
    auto py = [&](float u) { return u * side - oy; };
    palm.cx = px(merged.v[0]);
    palm.cy = py(merged.v[1]);
    palm.w = merged.v[2] * side;
    palm.h = merged.v[3] * side;
    for (int k = 0; k < 7; ++k) palm.keypoints[k] = {px(merged.v[4 + 2 * k]), py(merged.v[5 + 2 * k])};
    return palm;
}

}  // namespace signcheck
