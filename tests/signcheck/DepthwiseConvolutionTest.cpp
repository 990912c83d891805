// Our depthwise convolution against a plain reference, for the kernels, strides, paddings and
// picture sizes of the hand networks, its own and those it leaves to OpenCV, with the clip that
// OpenCV folds into it.
#include <gtest/gtest.h>

#include <opencv2/dnn.hpp>

#include <algorithm>
#include <random>

#include "signcheck/DepthwiseConvolution.h"

namespace signcheck {
namespace {

struct Case {
    int channels, size, kernel, stride, pad;
    bool clip;
};

// out[c][y][x] = bias[c] + sum over the kernel of w[c][i][j] * in[c][y * s + i - pad][x * s + j - pad]
std::vector<float> reference(const Case& k, const std::vector<float>& in, const std::vector<float>& w,
                             const std::vector<float>& bias, int out) {
    std::vector<float> y(size_t(k.channels) * out * out);
    for (int c = 0; c < k.channels; ++c)
        for (int oy = 0; oy < out; ++oy)
            for (int ox = 0; ox < out; ++ox) {
                double sum = bias[c];
                for (int i = 0; i < k.kernel; ++i)
                    for (int j = 0; j < k.kernel; ++j) {
                        int iy = oy * k.stride + i - k.pad, ix = ox * k.stride + j - k.pad;
                        if (iy < 0 || ix < 0 || iy >= k.size || ix >= k.size) continue;
                        sum +=
                            double(w[(c * k.kernel + i) * k.kernel + j]) * in[(size_t(c) * k.size + iy) * k.size + ix];
                    }
                float v = float(sum);
                y[(size_t(c) * out + oy) * out + ox] = k.clip ? std::clamp(v, 0.f, 6.f) : v;
            }
    return y;
}

TEST(DepthwiseConvolution, MatchesThePlainSumForEveryShapeOfTheHandNetworks) {
    useOwnDepthwiseConvolution();
    // OpenCV takes only the same padding on every side; the networks' other paddings come as a
    // padding layer before a convolution of none.
    const Case cases[] = {
        {144, 28, 5, 1, 2, true},   // the landmark network's 5x5 layers
        {672, 7, 5, 1, 2, false},   // narrower than one run of outputs
        {96, 57, 5, 2, 0, true},    // stride 2 after a padding layer
        {384, 14, 5, 2, 2, false},  // stride 2, an output row of 7
        {288, 14, 3, 1, 1, true},   // a 3x3 on a small picture: ours
        {24, 112, 3, 1, 1, true},   // a 3x3 on a large one: OpenCV's own
        {64, 113, 3, 2, 0, false},  // stride 2 after a padding layer: OpenCV's own
        {5, 13, 5, 2, 1, false},    // odd sizes: the last run and the phase split overhang
        {3, 9, 7, 1, 3, true},      // a kernel size of no loop of its own
    };
    std::mt19937 random(19);
    std::uniform_real_distribution<float> value(-2, 2);
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.channels << " channels, " << k.size << " px, " << k.kernel << "x"
                                        << k.kernel << ", stride " << k.stride << ", padding " << k.pad);
        std::vector<float> in(size_t(k.channels) * k.size * k.size), w(size_t(k.channels) * k.kernel * k.kernel),
            bias(k.channels);
        for (auto* v : {&in, &w, &bias})
            for (float& x : *v) x = value(random);
        cv::dnn::LayerParams conv;
        conv.name = "conv";
        conv.type = "Convolution";
        conv.set("kernel_h", k.kernel);
        conv.set("kernel_w", k.kernel);
        conv.set("stride", k.stride);
        conv.set("pad", k.pad);
        conv.set("group", k.channels);
        conv.set("num_output", k.channels);
        conv.set("bias_term", true);
        conv.blobs.push_back(cv::Mat(std::vector<int>{k.channels, 1, k.kernel, k.kernel}, CV_32F, w.data()).clone());
        conv.blobs.push_back(cv::Mat(std::vector<int>{k.channels, 1}, CV_32F, bias.data()).clone());
        cv::dnn::Net net;
        net.addLayerToPrev(conv.name, conv.type, conv);
        if (k.clip) {
            cv::dnn::LayerParams clip;
            clip.set("min_value", 0.f);
            clip.set("max_value", 6.f);
            net.addLayerToPrev("clip", "ReLU6", clip);
        }
        net.setInput(cv::Mat(std::vector<int>{1, k.channels, k.size, k.size}, CV_32F, in.data()));
        cv::Mat got = net.forward();
        int out = (k.size + k.pad + k.pad - k.kernel) / k.stride + 1;
        ASSERT_EQ(got.total(), size_t(k.channels) * out * out);
        std::vector<float> want = reference(k, in, w, bias, out);
        float worst = 0;
        for (size_t i = 0; i < want.size(); ++i) worst = std::max(worst, std::abs(got.ptr<float>()[i] - want[i]));
        EXPECT_LT(worst, 1e-4f);
    }
}

}  // namespace
}  // namespace signcheck
