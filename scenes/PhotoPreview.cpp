/*
 * Turns packed RGB rows into a BMP held in a string: sizes are checked, a whole step is chosen,
 * the headers are written, and every step-th pixel is copied with rows reversed and red and blue
 * swapped.
 */
#include "scenes/PhotoPreview.h"

namespace quindle {

namespace {

void put32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xff);
}

}  // namespace

std::string previewBmp(const std::vector<uint8_t>& rgb, int w, int h, int maxWidth) {
    if (w <= 0 || h <= 0 || maxWidth <= 0 || w > 16384 || h > 16384 || rgb.size() < size_t(w) * size_t(h) * 3)
        return "";
    // Rounded up so the result never exceeds maxWidth: with a limit of 320, width 640 gives step
    // 2, and 641 gives step 3 and 213 pixels.
    const int step = (w + maxWidth - 1) / maxWidth;
    const int ow = w / step, oh = h / step;
    if (ow <= 0 || oh <= 0) return "";
    // Rows are padded to four bytes: 213 pixels need 639, stored as 640.
    const size_t row = (size_t(ow) * 3 + 3) & ~size_t(3);
    const size_t headers = 54;
    std::string out(headers + row * size_t(oh), '\0');
    out[0] = 'B';
    out[1] = 'M';
    put32(out, 2, uint32_t(out.size()));
    put32(out, 10, uint32_t(headers));
    put32(out, 14, 40);
    put32(out, 18, uint32_t(ow));
    put32(out, 22, uint32_t(oh));  // positive: rows run bottom-up
    out[26] = 1;
    out[28] = 24;
    put32(out, 34, uint32_t(row * size_t(oh)));
    for (int y = 0; y < oh; ++y) {
        char* dst = &out[headers + size_t(oh - 1 - y) * row];
        const uint8_t* src = &rgb[size_t(y * step) * size_t(w) * 3];
        for (int x = 0; x < ow; ++x) {
            const uint8_t* p = src + size_t(x * step) * 3;
            dst[x * 3 + 0] = char(p[2]);
            dst[x * 3 + 1] = char(p[1]);
            dst[x * 3 + 2] = char(p[0]);
        }
    }
    return out;
}

}  // namespace quindle
