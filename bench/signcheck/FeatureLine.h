// What the sign check benches print of a hand: its features on one line, and which signs are
// one handshape under two names.
#pragma once
#include <cstdio>
#include <string>

#include "signcheck/Features.h"

namespace signcheck::bench {

inline const char* placeName(ThumbPlace p) {
    static const char* kNames[] = {"out", "beside", "across", "under", "palm", "tip", "between"};
    return kNames[int(p)];
}

// Bends, knuckle bends (thumb..little) and tip heights; the picture's tip gaps, the thumb across
// the fingers and its rise, the first finger's direction; the thumb's place and its tip in the
// palm's frame (across, up, out; palm lengths), touches, spread, pointing.
inline std::string featureLine(const Features& f) {
    static const char* kFinger = "TIMRP";
    char buf[256];
    std::string out;
    for (float b : f.bend) std::snprintf(buf, sizeof buf, "%.2f ", b), out += buf;
    out += "k ";
    for (int i = 1; i < kFingers; ++i) std::snprintf(buf, sizeof buf, "%.2f ", f.knuckle[i]), out += buf;
    out += "h ";
    for (int i = 1; i < kFingers; ++i) std::snprintf(buf, sizeof buf, "%+.2f ", f.tipHeight[i]), out += buf;
    out += "g ";
    for (int i = 1; i < kFingers; ++i) std::snprintf(buf, sizeof buf, "%.2f ", f.tipGap[i]), out += buf;
    std::string touches;
    for (int i = 1; i < kFingers; ++i)
        if (f.touchesThumb[i]) touches += kFinger[i];
    std::snprintf(buf, sizeof buf,
                  "u %+.2f r %+.2f ip %+.2f %+.2f %-7s %c tip %+.2f %+.2f %+.2f touch %-4s%s spread %.2f point "
                  "%+.2f %+.2f %+.2f",
                  f.thumbAcross, f.thumbRise, f.indexPointing.x, f.indexPointing.y, placeName(f.thumb),
                  kFinger[int(f.thumbFinger)], f.thumbTip.x, f.thumbTip.y, f.thumbTip.z, touches.c_str(),
                  f.tipsOnThumb ? " onThumb" : "", f.spread, f.pointing.x, f.pointing.y, f.pointing.z);
    return out + buf;
}

// One still handshape under two names (V and 2, F and 9, W and 6; I and J, 1 and Z told apart
// only by their movement): a still picture of either is both.
inline bool sameShape(const std::string& a, const std::string& b) {
    for (auto [x, y] : {std::pair{"v", "2"}, {"f", "9"}, {"w", "6"}, {"i", "j"}, {"1", "z"}})
        if ((a == x && b == y) || (a == y && b == x)) return true;
    return false;
}

}  // namespace signcheck::bench
