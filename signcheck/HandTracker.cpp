// The landmark network reads a 224 px crop turned upright; its points come back in crop pixels
// and are turned and scaled back into the frame.
#include "signcheck/HandTracker.h"

#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>

#include "signcheck/PalmDetector.h"
#include "signcheck/Regions.h"

namespace signcheck {

namespace {

constexpr int kCrop = 224;
// A hand not yet found is looked for in the guide and in a square half as large again (a hand
// held close to the camera overflows the guide, and the network reads too tight a crop badly).
constexpr float kGuideScales[] = {1.0f, 1.5f};
constexpr int kSettleLooks = 2;
constexpr float kSettledSize = 0.1f;

// The region for the next frame: the last one kept while the hand has barely moved in it, so a
// still hand is read through the same crop frame after frame (a crop that shifts by a few pixels
// each frame makes the network's points wander, most on drawn or foreshortened fingers).
Region steadied(const std::optional<Region>& last, const Region& next) {
    if (!last) return next;
    float moved = std::hypot(next.cx - last->cx, next.cy - last->cy);
    float turned = std::abs(std::remainder(next.rotation - last->rotation, 6.2831853f));
    if (moved < 0.04f * last->size && std::abs(next.size - last->size) < 0.08f * last->size && turned < 0.08f)
        return *last;
    return next;
}

class Tracker final : public HandTracker {
public:
    bool load(const std::string& dir, std::string& error) {
        return loadNetwork(dir + "/hand_landmark.onnx", net_, error) &&
               palms_.load(dir + "/palm_detection.onnx", error);
    }

    std::optional<Hand> track(const uint8_t* rgb, int w, int h) override {
        cv::Mat frame(h, w, CV_8UC3, const_cast<uint8_t*>(rgb));
        if (region_) {
            if (auto hand = landmarks(frame, *region_)) {
                region_ = steadied(region_, regionFromLandmarks(hand->image));
                return hand;
            }
            region_.reset();
        }
        if (guide_) {
            std::optional<Hand> best;
            Region from;
            for (float scale : kGuideScales) {
                Region r = *guide_;
                r.size *= scale;
                auto hand = landmarks(frame, r);
                if (hand && (!best || hand->presence > best->presence)) best = hand, from = r;
            }
            if (best) return settled(frame, *best);
        }
        auto palm = palms_.detect(frame);
        if (!palm) return std::nullopt;
        const auto& k = palm->keypoints;
        Region r = regionFromPalm({k[0].x, k[0].y, 0}, {k[2].x, k[2].y, 0}, palm->w, palm->h, palm->cx, palm->cy);
        auto hand = landmarks(frame, r);
        if (!hand) return std::nullopt;
        hand->palmScore = palm->score;
        region_ = regionFromLandmarks(hand->image);
        return hand;
    }

    // A hand just found was read through a square of a guessed size; the square its landmarks
    // give is looked through again in the same frame until the size holds, so a hand larger or
    // smaller than the guide is read whole from its first frame.
    std::optional<Hand> settled(const cv::Mat& frame, Hand hand) {
        Region r = regionFromLandmarks(hand.image);
        for (int i = 0; i < kSettleLooks; ++i) {
            auto again = landmarks(frame, r);
            if (!again) break;
            hand = *again;
            Region next = regionFromLandmarks(hand.image);
            bool held = std::abs(next.size - r.size) < kSettledSize * r.size;
            r = next;
            if (held) break;
        }
        region_ = r;
        return hand;
    }

    std::optional<Hand> lookIn(const uint8_t* rgb, int w, int h, const Region& region) override {
        cv::Mat frame(h, w, CV_8UC3, const_cast<uint8_t*>(rgb));
        return landmarks(frame, region);
    }

    void reset() override { region_.reset(); }
    void setGuide(std::optional<Region> guide) override { guide_ = guide; }
    std::optional<Region> tracked() const override { return region_; }

private:
    std::optional<Hand> landmarks(const cv::Mat& frame, const Region& r) {
        if (!(r.size > 1)) return std::nullopt;
        // Crop pixel -> frame pixel, for warpAffine's inverse map.
        float k = r.size / kCrop, c = std::cos(r.rotation), s = std::sin(r.rotation);
        float x0, y0;
        cropToImage(r, kCrop, 0, 0, x0, y0);
        cv::Matx23f toFrame(c * k, -s * k, x0, s * k, c * k, y0);
        cv::Mat crop;
        cv::warpAffine(frame, crop, toFrame, cv::Size(kCrop, kCrop), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                       cv::BORDER_CONSTANT, cv::Scalar::all(0));
        net_.setInput(cv::dnn::blobFromImage(crop, 1.0 / 255));
        std::vector<cv::Mat> out;
        net_.forward(out, std::vector<cv::String>{"Identity", "Identity_1", "Identity_3"});
        if (out.size() != 3 || out[0].total() != 63 || out[1].total() != 1 || out[2].total() != 63) return std::nullopt;
        Hand hand;
        hand.frameW = frame.cols, hand.frameH = frame.rows;
        hand.presence = out[1].ptr<float>()[0];
        if (!(hand.presence >= kMinPresence)) return std::nullopt;
        const float* p = out[0].ptr<float>();
        const float* world = out[2].ptr<float>();
        for (int i = 0; i < kLandmarks; ++i) {
            Point& q = hand.image[i];
            cropToImage(r, kCrop, p[3 * i], p[3 * i + 1], q.x, q.y);
            q.z = p[3 * i + 2] * k;
            // The network's metric points share the crop's turn; undo it, then metres in picture
            // axes (x right, y down, z away) become millimetres in the signer's frame.
            float wx = world[3 * i], wy = world[3 * i + 1], wz = world[3 * i + 2];
            hand.world[i] = {(c * wx - s * wy) * 1000, -(s * wx + c * wy) * 1000, -wz * 1000};
        }
        return hand;
    }

    cv::dnn::Net net_;
    PalmDetector palms_;
    std::optional<Region> region_, guide_;
};

}  // namespace

std::optional<Correction::Kind> placementProblem(const Hand& hand) {
    using K = Correction::Kind;
    if (hand.frameW <= 0 || hand.frameH <= 0) return std::nullopt;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const Point& p : hand.image)
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    const float w = float(hand.frameW), h = float(hand.frameH);
    // The network places the joints it cannot see beyond the picture's edge: a fingertip at the
    // edge or past it is cut off.
    const float edge = 0.01f * std::min(w, h);
    if (x0 < edge || y0 < edge || x1 > w - edge || y1 > h - edge) return K::WholeHand;
    // Filling most of the picture, the hand is too near for its fingers to be read; a palm a
    // few dozen pixels long is too far.
    const Point a = hand.image[kWrist], b = hand.image[fingerPoint(Finger::Middle, 0)];
    const float palm = std::hypot(a.x - b.x, a.y - b.y);
    if (y1 - y0 > kNearShare * h || x1 - x0 > kNearShare * w || palm > kNearPalmShare * h) return K::MoveBack;
    if (palm < kFarShare * h) return K::MoveCloser;
    return std::nullopt;
}

void setInferenceThreads(int n) { cv::setNumThreads(n > 0 ? n : -1); }

std::unique_ptr<HandTracker> HandTracker::open(const std::string& modelDir, std::string& error) {
    auto t = std::make_unique<Tracker>();
    if (!t->load(modelDir, error)) return nullptr;
    return t;
}

}  // namespace signcheck
