// A depthwise convolution (one filter per channel, dilation 1, any kernel, stride and padding)
// computed a row at a time in runs of 8 outputs, on AVX2 where the processor has it.
#include "signcheck/DepthwiseConvolution.h"

#include <opencv2/core/utility.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/dnn/all_layers.hpp>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

namespace signcheck {

namespace {

using cv::dnn::ActivationLayer;
using cv::dnn::BaseConvolutionLayer;
using cv::dnn::LayerParams;
using cv::dnn::MatShape;

typedef float Float4 __attribute__((vector_size(16)));
typedef float Float8 __attribute__((vector_size(32)));
constexpr int kRun = 8;  // an output row is computed in whole runs of this many

// OpenCV's own 3x3 path is as fast as ours or faster from this output width on (measured on the
// hand networks' layers: 28 px about even, 56 and 112 px twice as fast; 14 and 7 px 3 times slower).
constexpr int kOpenCvFrom3x3Width = 28;

// One channel's output rows. Tap t of output row y reads the padded input from taps[t] + y * rowStep;
// the padded rows are paddedStride apart. `out` has room for an even number of rows.
struct ChannelRows {
    const float* const* taps;
    size_t rowStep, paddedStride;
    const float* kernel;
    int kernelSize, stride, tapCount, rows, width, rowStride;
    float bias;
    float* out;
};

// Two output rows at once for a square kernel: the rows they share are read once for both.
template <class V, int K, int S>
__attribute__((always_inline)) inline void computeRowPairs(const ChannelRows& c) {
    constexpr int lanes = sizeof(V) / sizeof(float);
    for (int y = 0; y < c.rows; y += 2) {
        size_t shift = size_t(y) * c.rowStep;
        float* out = c.out + size_t(y) * c.rowStride;
        for (int x = 0; x < c.width; x += lanes) {
            V first = V{} + c.bias, second = first;
#pragma GCC unroll 8
            for (int r = 0; r < K + S; ++r)
#pragma GCC unroll 8
                for (int j = 0; j < K; ++j) {
                    V in;
                    std::memcpy(&in, c.taps[j] + shift + r * c.paddedStride + x, sizeof in);
                    if (r < K) first += c.kernel[r * K + j] * in;
                    if (r >= S) second += c.kernel[(r - S) * K + j] * in;
                }
            std::memcpy(out + x, &first, sizeof first);
            std::memcpy(out + c.rowStride + x, &second, sizeof second);
        }
    }
}

template <class V, int Taps>
__attribute__((always_inline)) inline void computeRows(const ChannelRows& c) {
    constexpr int lanes = sizeof(V) / sizeof(float);
    const int taps = Taps ? Taps : c.tapCount;
    for (int y = 0; y < c.rows; ++y) {
        size_t shift = size_t(y) * c.rowStep;
        float* out = c.out + size_t(y) * c.rowStride;
        for (int x = 0; x < c.width; x += lanes) {
            V sum = V{} + c.bias;
            for (int t = 0; t < taps; ++t) {
                V in;
                std::memcpy(&in, c.taps[t] + shift + x, sizeof in);
                sum += c.kernel[t] * in;
            }
            std::memcpy(out + x, &sum, sizeof sum);
        }
    }
}

// The kernel sizes of the hand networks get loops of a known length.
template <class V>
__attribute__((always_inline)) inline void computeRowsOf(const ChannelRows& c) {
    if (c.kernelSize == 5 && c.stride == 1) return computeRowPairs<V, 5, 1>(c);
    if (c.kernelSize == 5 && c.stride == 2) return computeRowPairs<V, 5, 2>(c);
    if (c.kernelSize == 3 && c.stride == 1) return computeRowPairs<V, 3, 1>(c);
    if (c.kernelSize == 3 && c.stride == 2) return computeRowPairs<V, 3, 2>(c);
    if (c.tapCount == 9) return computeRows<V, 9>(c);
    if (c.tapCount == 25) return computeRows<V, 25>(c);
    computeRows<V, 0>(c);
}

void computeRowsPortable(const ChannelRows& c) { computeRowsOf<Float4>(c); }

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2,fma"))) void computeRowsAvx2(const ChannelRows& c) { computeRowsOf<Float8>(c); }

bool hasAvx2() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    }();
    return has;
}
#endif

void computeChannel(const ChannelRows& c) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx2()) return computeRowsAvx2(c);
#endif
    computeRowsPortable(c);
}

class DepthwiseConvolution final : public cv::dnn::Layer {
public:
    DepthwiseConvolution(const LayerParams& params, cv::Ptr<BaseConvolutionLayer> openCv)
        : Layer(params), openCv_(std::move(openCv)) {
        kh_ = int(openCv_->kernel_size[0]);
        kw_ = int(openCv_->kernel_size[1]);
        sh_ = int(openCv_->strides[0]);
        sw_ = int(openCv_->strides[1]);
        padTop_ = int(openCv_->pads_begin[0]);
        padLeft_ = int(openCv_->pads_begin[1]);
        padBottom_ = int(openCv_->pads_end[0]);
        padRight_ = int(openCv_->pads_end[1]);
    }

    bool getMemoryShapes(const std::vector<MatShape>& inputs, int, std::vector<MatShape>& outputs,
                         std::vector<MatShape>&) const override {
        const MatShape& in = inputs[0];
        outputs.assign(1, MatShape{in[0], in[1], (in[2] + padTop_ + padBottom_ - kh_) / sh_ + 1,
                                   (in[3] + padLeft_ + padRight_ - kw_) / sw_ + 1});
        return false;
    }

    void finalize(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs) override {
        std::vector<cv::Mat> out;
        outputs.getMatVector(out);
        useOpenCv_ = kh_ == 3 && kw_ == 3 && out[0].size[3] >= kOpenCvFrom3x3Width;
        if (useOpenCv_) openCv_->finalize(inputs, outputs);
    }

    // OpenCV folds a following activation into the layer before it when that layer takes it.
    bool setActivation(const cv::Ptr<ActivationLayer>& layer) override {
        auto clip = layer.dynamicCast<cv::dnn::ReLU6Layer>();
        if (!clip || !openCv_->setActivation(layer)) return false;
        clipLow_ = clip->minValue;
        clipHigh_ = clip->maxValue;
        clips_ = true;
        return true;
    }

    void forward(cv::InputArrayOfArrays inputs, cv::OutputArrayOfArrays outputs,
                 cv::OutputArrayOfArrays internals) override {
        if (useOpenCv_) return openCv_->forward(inputs, outputs, internals);
        std::vector<cv::Mat> in, out;
        inputs.getMatVector(in);
        outputs.getMatVector(out);
        const cv::Mat& x = in[0];
        cv::Mat& y = out[0];
        const Geometry g = geometry(x.size[2], x.size[3], y.size[2], y.size[3]);
        const float* bias = blobs.size() > 1 ? blobs[1].ptr<float>() : nullptr;
        cv::parallel_for_(cv::Range(0, x.size[0] * x.size[1]), [&](const cv::Range& range) {
            // The padding stays zero from channel to channel; only the inside is written again.
            std::vector<float> padded(size_t(g.paddedRows) * g.paddedStride, 0.f), rows(size_t(g.oh + 1) * g.rowStride);
            std::vector<const float*> taps;
            for (size_t offset : g.tapOffsets) taps.push_back(padded.data() + offset);
            for (int c = range.start; c < range.end; ++c) {
                int batch = c / x.size[1], channel = c % x.size[1];
                pad(g, x.ptr<float>(batch, channel), padded.data());
                computeChannel({taps.data(), g.paddedStride * sh_, g.paddedStride, blobs[0].ptr<float>(channel),
                                kh_ == kw_ && sh_ == sw_ ? kh_ : 0, sh_, kh_ * kw_, g.oh, g.ow, g.rowStride,
                                bias ? bias[channel] : 0.f, rows.data()});
                float* dst = y.ptr<float>(batch, channel);
                for (int r = 0; r < g.oh; ++r) {
                    const float* from = &rows[size_t(r) * g.rowStride];
                    float* to = dst + size_t(r) * g.ow;
                    if (clips_)
                        for (int i = 0; i < g.ow; ++i) to[i] = std::min(std::max(from[i], clipLow_), clipHigh_);
                    else
                        std::memcpy(to, from, sizeof(float) * g.ow);
                }
            }
        });
    }

private:
    // Where a channel's padded copy puts each input pixel and where each tap reads from it.
    struct Geometry {
        int h, w, oh, ow, paddedRows, rowStride, copyRows, copyCols;
        size_t phaseWidth, paddedStride;
        std::vector<size_t> tapOffsets;
    };

    Geometry geometry(int h, int w, int oh, int ow) const {
        // Rows are computed in pairs: an odd last one has a spare row after it, padding only.
        int pairedRows = (oh + 1) / 2 * 2;
        Geometry g{h, w, oh, ow, (pairedRows - 1) * sh_ + kh_, (ow + kRun - 1) / kRun * kRun, 0, 0, 0, 0, {}};
        // Each padded row is split by column phase (stride 2: the even columns, then the odd), so
        // every tap reads a contiguous run; a phase has room for the last whole run.
        g.phaseWidth = size_t((kw_ - 1) / sw_ + g.rowStride);
        g.paddedStride = g.phaseWidth * sw_;
        g.copyRows = std::min(h, (oh - 1) * sh_ + kh_ - padTop_);
        g.copyCols = std::min(w, (ow - 1) * sw_ + kw_ - padLeft_);
        for (int i = 0; i < kh_; ++i)
            for (int j = 0; j < kw_; ++j)
                g.tapOffsets.push_back(size_t(i) * g.paddedStride + (j % sw_) * g.phaseWidth + j / sw_);
        return g;
    }

    void pad(const Geometry& g, const float* src, float* padded) const {
        for (int r = 0; r < g.copyRows; ++r) {
            float* to = padded + size_t(r + padTop_) * g.paddedStride;
            const float* from = src + size_t(r) * g.w;
            if (sw_ == 1) {
                std::memcpy(to + padLeft_, from, sizeof(float) * g.copyCols);
                continue;
            }
            for (int phase = 0; phase < sw_; ++phase) {
                int col = ((phase - padLeft_) % sw_ + sw_) % sw_;  // the first column of this phase
                float* run = to + phase * g.phaseWidth + (col + padLeft_) / sw_;
                for (; col < g.copyCols; col += sw_) *run++ = from[col];
            }
        }
    }

    cv::Ptr<BaseConvolutionLayer> openCv_;  // runs the layer where OpenCV is as fast
    bool useOpenCv_ = false;
    int kh_ = 0, kw_ = 0, sh_ = 1, sw_ = 1, padTop_ = 0, padLeft_ = 0, padBottom_ = 0, padRight_ = 0;
    bool clips_ = false;
    float clipLow_ = 0, clipHigh_ = 0;
};

cv::Ptr<cv::dnn::Layer> makeConvolution(LayerParams& params) {
    cv::Ptr<BaseConvolutionLayer> openCv = cv::dnn::ConvolutionLayer::create(params);
    if (params.blobs.empty() || openCv->kernel_size.size() != 2 || !openCv->padMode.empty()) return openCv;
    const cv::Mat& weights = params.blobs[0];
    int groups = params.get<int>("group", 1);
    bool depthwise = groups > 1 && weights.dims == 4 && weights.size[0] == groups && weights.size[1] == 1 &&
                     weights.type() == CV_32F && openCv->dilations[0] == 1 && openCv->dilations[1] == 1;
    if (!depthwise) return openCv;
    return cv::makePtr<DepthwiseConvolution>(params, openCv);
}

}  // namespace

void useOwnDepthwiseConvolution() {
    static std::once_flag once;
    std::call_once(once, [] { cv::dnn::LayerFactory::registerLayer("Convolution", makeConvolution); });
}

}  // namespace signcheck
