// The JPEG codec of camera/Jpeg.h, on SDL_image.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>

#include "engine/camera/Jpeg.h"

namespace eng::camera {

namespace {

// An SDL stream that appends to a vector, so the JPEG writer never touches a file.
size_t SDLCALL appendWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
    const auto* p = static_cast<const uint8_t*>(data);
    out->insert(out->end(), p, p + size * count);
    return count;
}
Sint64 SDLCALL appendSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    auto* out = static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1);
    if (offset == 0 && (whence == RW_SEEK_CUR || whence == RW_SEEK_END)) return Sint64(out->size());
    return SDL_SetError("append-only stream");
}
Sint64 SDLCALL appendSize(SDL_RWops* rw) {
    return Sint64(static_cast<std::vector<uint8_t>*>(rw->hidden.unknown.data1)->size());
}
size_t SDLCALL noRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
int SDLCALL appendClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

}  // namespace

void prepareJpeg() { IMG_Init(IMG_INIT_JPG); }

bool encodeJpeg(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& jpeg, std::string& error) {
    if (w <= 0 || h <= 0 || rgb.size() < size_t(w) * size_t(h) * 3) {
        error = "no picture to encode";
        return false;
    }
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(rgb.data()), w, h, 24, w * 3, SDL_PIXELFORMAT_RGB24);
    SDL_RWops* rw = SDL_AllocRW();
    if (!s || !rw) {
        error = SDL_GetError();
        if (s) SDL_FreeSurface(s);
        if (rw) SDL_FreeRW(rw);
        return false;
    }
    jpeg.clear();
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &jpeg;
    rw->size = appendSize;
    rw->seek = appendSeek;
    rw->read = noRead;
    rw->write = appendWrite;
    rw->close = appendClose;
    bool ok = IMG_SaveJPG_RW(s, rw, 1, 90) == 0;
    SDL_FreeSurface(s);
    if (!ok) error = std::string("can't encode the photo: ") + IMG_GetError();
    return ok && !jpeg.empty();
}

bool decodeJpeg(const uint8_t* jpeg, size_t size, std::vector<uint8_t>& rgb, int& w, int& h, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(jpeg, int(size));
    SDL_Surface* s = rw ? IMG_LoadJPG_RW(rw) : nullptr;
    if (rw) SDL_RWclose(rw);
    SDL_Surface* packed = s ? SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0) : nullptr;
    if (s) SDL_FreeSurface(s);
    if (!packed) {
        error = std::string("can't decode the frame: ") + IMG_GetError();
        return false;
    }
    w = packed->w;
    h = packed->h;
    rgb.resize(size_t(w) * size_t(h) * 3);
    SDL_LockSurface(packed);
    for (int y = 0; y < h; ++y)
        std::copy_n(static_cast<const uint8_t*>(packed->pixels) + size_t(y) * size_t(packed->pitch), size_t(w) * 3,
                    rgb.data() + size_t(y) * size_t(w) * 3);
    SDL_UnlockSurface(packed);
    SDL_FreeSurface(packed);
    return true;
}

}  // namespace eng::camera
