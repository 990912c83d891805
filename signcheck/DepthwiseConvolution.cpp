// A depthwise convolution (one filter per channel, dilation 1, any kernel, stride and padding)
// computed a row at a time in runs of 8 outputs, on AVX2 where the processor has it.
#include "DepthwiseConvolution.h"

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

// One channel's output rows. Tap t of output row y reads the padded input from taps[t] + y * rowStep.
struct ChannelRows {
    const float* const* taps;
    size_t rowStep;
    const float* kernel;
    int tapCount, rows, width, rowStride;
    float bias;
    float* out;
};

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
        int channels = x.size[0] * x.size[1];
        cv::parallel_for_(cv::Range(0, channels), [&](const cv::Range& range) {
            for (int c = range.start; c < range.end; ++c) {
                int batch = c / x.size[1], channel = c % x.size[1];
                computeOneChannel(x.ptr<float>(batch, channel), x.size[2], x.size[3], channel,
                                  y.ptr<float>(batch, channel), y.size[2], y.size[3]);
            }
        });
    }

private:
    void computeOneChannel(const float* src, int h, int w, int channel, float* dst, int oh, int ow) {
        thread_local std::vector<float> padded, rows;
        thread_local std::vector<const float*> taps;
        int paddedRows = (oh - 1) * sh_ + kh_, paddedCols = (ow - 1) * sw_ + kw_;
        int rowStride = (ow + kRun - 1) / kRun * kRun;
        // Each padded row is split by column phase (stride 2: the even columns, then the odd), so
        // every tap reads a contiguous run; a phase has room for the last whole run.
        size_t phaseWidth = size_t((kw_ - 1) / sw_ + rowStride), paddedStride = phaseWidth * sw_;
        padded.assign(size_t(paddedRows) * paddedStride, 0.f);
        rows.resize(size_t(oh) * rowStride);
        int copyRows = std::min(h, paddedRows - padTop_), copyCols = std::min(w, paddedCols - padLeft_);
        for (int r = 0; r < copyRows; ++r) {
            float* to = &padded[size_t(r + padTop_) * paddedStride];
            const float* from = src + size_t(r) * w;
            if (sw_ == 1) {
                std::memcpy(to + padLeft_, from, sizeof(float) * copyCols);
                continue;
            }
            for (int phase = 0; phase < sw_; ++phase) {
                int col = ((phase - padLeft_) % sw_ + sw_) % sw_;  // the first column of this phase
                float* run = to + phase * phaseWidth + (col + padLeft_) / sw_;
                for (; col < copyCols; col += sw_) *run++ = from[col];
            }
        }
        taps.resize(size_t(kh_) * kw_);
        for (int i = 0; i < kh_; ++i)
            for (int j = 0; j < kw_; ++j)
                taps[i * kw_ + j] = &padded[size_t(i) * paddedStride + (j % sw_) * phaseWidth + j / sw_];
        const float* bias = blobs.size() > 1 ? blobs[1].ptr<float>() : nullptr;
        computeChannel({taps.data(), paddedStride * sh_, blobs[0].ptr<float>(channel), kh_ * kw_, oh, ow, rowStride,
                        bias ? bias[channel] : 0.f, rows.data()});
        for (int r = 0; r < oh; ++r) {
            const float* from = &rows[size_t(r) * rowStride];
            float* to = dst + size_t(r) * ow;
            if (clips_)
                for (int i = 0; i < ow; ++i) to[i] = std::min(std::max(from[i], clipLow_), clipHigh_);
            else
                std::memcpy(to, from, sizeof(float) * ow);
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
