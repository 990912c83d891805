// Compares screenshots pairwise: the largest difference of any channel, the pixels off by more
// than 2% (5 of 255) in any channel, and the PSNR over the colour channels.
// Usage: bench_shot_diff A.png B.png [A2.png B2.png ...]; exit status 1 when any pair differs in
// size or has a pixel off by more than 2%.
#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstdio>

namespace {

SDL_Surface* load(const char* file) {
    SDL_Surface* png = IMG_Load(file);
    if (!png) {
        std::fprintf(stderr, "can't read %s: %s\n", file, IMG_GetError());
        return nullptr;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(png, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(png);
    return s;
}

bool compare(const char* a, const char* b) {
    SDL_Surface* sa = load(a);
    SDL_Surface* sb = load(b);
    bool ok = sa && sb && sa->w == sb->w && sa->h == sb->h;
    if (sa && sb && !ok) std::printf("%s: %dx%d against %dx%d\n", b, sa->w, sa->h, sb->w, sb->h);
    if (ok) {
        int worst = 0;
        long off = 0;
        double squares = 0;
        for (int y = 0; y < sa->h; ++y) {
            const auto* ra = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(sa->pixels) + y * sa->pitch);
            const auto* rb = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(sb->pixels) + y * sb->pitch);
            for (int x = 0; x < sa->w; ++x) {
                int most = 0;
                for (int shift = 0; shift < 24; shift += 8) {
                    const int d = std::abs(int((ra[x] >> shift) & 0xFF) - int((rb[x] >> shift) & 0xFF));
                    most = std::max(most, d);
                    squares += double(d) * d;
                }
                worst = std::max(worst, most);
                if (most > 5) ++off;
            }
        }
        const double mse = squares / (3.0 * sa->w * sa->h);
        if (mse == 0) std::printf("%-40s identical\n", b);
        else
            std::printf("%-40s max diff %3d/255, %ld pixels over 2%%, PSNR %.1f dB\n", b, worst, off,
                        10 * std::log10(255.0 * 255.0 / mse));
        ok = off == 0;
    }
    SDL_FreeSurface(sa);
    SDL_FreeSurface(sb);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc % 2 == 0) {
        std::fprintf(stderr, "usage: bench_shot_diff A.png B.png [A2.png B2.png ...]\n");
        return 2;
    }
    bool ok = true;
    for (int i = 1; i + 1 < argc; i += 2) ok = compare(argv[i], argv[i + 1]) && ok;
    return ok ? 0 : 1;
}
