// Our own depthwise convolution for OpenCV's DNN module. OpenCV 4.6 runs a depthwise 5x5, and a
// 3x3 on a small picture, 5 to 15 times slower per multiply than its own 3x3 on a large one, and
// the hand networks are made of them; this layer takes those and leaves the rest to OpenCV.
#pragma once

namespace signcheck {

// Registers the layer for every network read afterwards in this process (once; thread-safe).
// Convolutions that are not depthwise, and 3x3 depthwise ones OpenCV already runs fast, are
// OpenCV's own as before.
void useOwnDepthwiseConvolution();

}  // namespace signcheck
