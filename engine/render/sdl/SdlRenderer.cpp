// SDL_Renderer backend. Unturned pictures and texts are copied (SDL_RenderCopy); turned ones go
// as textured triangles (SDL_RenderGeometry), so rotation and scale of any group above compose
// exactly, and runs of particles sharing a picture go out in one call. Opaque pictures are drawn
// unblended. The software renderer keeps the pixels of still pictures and texts and draws them
// itself (SoftwareBlit: the same pixels as SDL's, many times faster), a picture stretched or
// turned the same way frame after frame from a copy made once (TextureVariants).
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <cmath>
#include <filesystem>
#include <list>
#include <numbers>
#include <unordered_map>
#include <vector>

#include "engine/core/Console.h"
#include "engine/core/Utf8.h"
#include "engine/display/Shapes.h"
#include "engine/particles/Particles.h"
#include "engine/render/Renderer.h"
#include "engine/render/sdl/CanvasTextures.h"
#include "engine/render/sdl/FullScreen.h"
#include "engine/render/sdl/SoftwareBlit.h"
#include "engine/render/sdl/SoftwareFill.h"
#include "engine/render/sdl/StillTextures.h"
#include "engine/render/sdl/TextureVariants.h"

namespace eng {
namespace {

bool fileExists(const std::string& p) {
    SDL_RWops* rw = SDL_RWFromFile(p.c_str(), "rb");
    if (!rw) return false;
    SDL_RWclose(rw);
    return true;
}

std::string withSuffix(const std::string& path, const std::string& suffix) {
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

struct Tex {
    SDL_Texture* tex = nullptr;
    int pw = 0, ph = 0;
    float cw = 0, ch = 0;  // content size
    bool opaque = false;   // every pixel fully opaque: drawn unblended unless faded
    // The pixels never change once made, so stretched and turned copies of it may be kept. A
    // texture the app rewrites every frame must be false.
    bool still = true;
    // The pixels of a still texture (ARGB8888) for the software renderer to draw from, the
    // texture's own (StillTextures.h); null on a GPU.
    SDL_Surface* pixels = nullptr;
    uint64_t used = 0;  // the last frame that drew or measured it
    std::string text;   // a text's textKey(), by which the display tree holds it
};

// Whether every pixel of an ARGB8888 surface has full alpha.
bool fullyOpaque(SDL_Surface* s) {
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return false;
    bool opaque = true;
    for (int y = 0; y < s->h && opaque; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + size_t(y) * s->pitch);
        Uint32 all = 0xFF000000u;
        for (int x = 0; x < s->w; ++x) all &= row[x];
        opaque = (all & 0xFF000000u) == 0xFF000000u;
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    return opaque;
}

class SdlRenderer final : public Renderer, public Metrics {
public:
    SdlRenderer(SDL_Window* window, SDL_Renderer* renderer, SDL_Surface* surface)
        : window_(window), r_(renderer), surface_(surface), variants_(renderer) {
        setMetrics(this);
        noteRenderer();
    }
    ~SdlRenderer() override {
        if (metrics() == this) setMetrics(nullptr);
        dropTextures();
        for (auto& [k, f] : fonts_)
            if (f) TTF_CloseFont(f);
        SDL_DestroyRenderer(r_);
        if (surface_) SDL_FreeSurface(surface_);
        if (window_) SDL_DestroyWindow(window_);
    }

    void setFolders(const std::string& res, const std::string& docs) override {
        resDir_ = res;
        docDir_ = docs;
    }
    void setFonts(const FontSet& f) override {
        fontSet_ = f;
        clearTextCache();
    }
    void setDensity(float d) override {
        if (d != density_) {
            density_ = d;
            clearTextCache();
        }
    }
    void* window() const override { return window_; }
    void setWindowIcon(const std::string& pngFile) override {
        if (!window_) return;
        SDL_Surface* icon = IMG_Load(pngFile.c_str());
        if (!icon) {
            consoleLine("can't load the window icon " + pngFile + ": " + IMG_GetError());
            return;
        }
        SDL_SetWindowIcon(window_, icon);
        SDL_FreeSurface(icon);
    }
    int lastDrawCalls() const override { return drawCalls_; }

    void setFullScreen(bool on) override {
        std::string error;
        if (window_ && !fullScreenWindow_.set(window_, on, error)) {
            consoleLine("can't switch full screen: " + error);
            return;
        }
        fullScreen_ = on;
    }
    bool fullScreen() const override { return fullScreen_; }

    void resize(int w, int h) override {
        if (!surface_) return;  // a window's renderer follows the window
        dropTextures();         // while the renderer that made them is still there
        SDL_DestroyRenderer(r_);
        SDL_FreeSurface(surface_);
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        r_ = SDL_CreateSoftwareRenderer(surface_);
        variants_.setRenderer(r_);
        noteRenderer();
    }

    // ---- Metrics -------------------------------------------------------------------------
    bool imageSize(const std::string& path, ImageSource src, float& w, float& h) override {
        const Tex* t = image(path, src);
        if (!t) {
            w = h = 0;
            return false;
        }
        w = t->cw;
        h = t->ch;
        return true;
    }
    void textSize(const std::string& font, float size, const std::string& text, float& w, float& h) override {
        const Tex* t = textTexture(font, size, text);
        if (!t) {
            w = h = 0;
            return;
        }
        w = t->cw;
        h = t->ch;
    }
    void forget(const std::string& path, ImageSource src) override {
        auto it = images_.find(key(path, src));
        if (it == images_.end()) return;
        destroy(it->second);
        images_.erase(it);
    }

    std::string resolvedFile(const std::string& path) override {
        std::string file;
        float factor;
        if (!resolve(path, file, factor)) return "";
        return file.substr(resDir_.size() + 1);
    }

    // ---- Drawing -------------------------------------------------------------------------
    void render(Group& root, const ContentArea& area) override {
        drawCalls_ = 0;
        ++frames_;
        area_ = &area;
        variants_.beginFrame();
        SDL_SetRenderDrawColor(r_, 0, 0, 0, 255);
        SDL_RenderSetClipRect(r_, nullptr);
        SDL_RenderClear(r_);
        // The strips outside the content area stay blank.
        SDL_Rect clip{int(std::lround(area.offsetX)), int(std::lround(area.offsetY)),
                      int(std::lround(area.width * area.scale)), int(std::lround(area.height * area.scale))};
        SDL_RenderSetClipRect(r_, &clip);
        clip_ = clip;
        int outW = 0, outH = 0;
        SDL_GetRendererOutputSize(r_, &outW, &outH);
        clipIsWhole_ = clip.x <= 0 && clip.y <= 0 && clip.x + clip.w >= outW && clip.y + clip.h >= outH;
        Affine screen;
        screen.a = screen.d = area.scale;
        screen.tx = area.offsetX;
        screen.ty = area.offsetY;
        drawObject(root, screen, 1.0f);
        canvases_.sweep();
        releaseGone(root);
        SDL_RenderSetClipRect(r_, nullptr);
        variants_.endFrame();
    }

    void present() override { SDL_RenderPresent(r_); }

    bool screenshot(Group& root, const ContentArea& area, const std::string& png) override {
        render(root, area);
        SDL_Surface* shot = nullptr;
        if (surface_) {
            shot = surface_;
        } else {
            int w, h;
            SDL_GetRendererOutputSize(r_, &w, &h);
            shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            SDL_RenderReadPixels(r_, nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels, shot->pitch);
        }
        bool ok = IMG_SavePNG(shot, png.c_str()) == 0;
        if (!ok) consoleLine(std::string("screenshot: ") + IMG_GetError());
        if (shot != surface_) SDL_FreeSurface(shot);
        return ok;
    }

private:
    static std::string key(const std::string& path, ImageSource src) { return pictureKey(path, src); }

    bool resolve(const std::string& path, std::string& file, float& factor) {
        // Preferred resolution first, then the sharper ones, then the softer ones.
        static const struct {
            const char* suffix;
            float factor;
        } kAll[] = {{"", 1}, {"@2x", 2}, {"@4x", 4}};
        int want = density_ >= 3 ? 2 : density_ >= 1.5f ? 1 : 0;
        int order[3];
        int n = 0;
        order[n++] = want;
        for (int i = want + 1; i < 3; ++i) order[n++] = i;
        for (int i = want - 1; i >= 0; --i) order[n++] = i;
        for (int i : order) {
            std::string f = resDir_ + "/" + withSuffix(path, kAll[i].suffix);
            if (fileExists(f)) {
                file = f;
                factor = kAll[i].factor;
                return true;
            }
        }
        return false;
    }

    const Tex* image(const std::string& path, ImageSource src) {
        if (path.empty()) return nullptr;
        std::string k = key(path, src);
        auto it = images_.find(k);
        if (it != images_.end()) {
            it->second.used = frames_;
            return it->second.tex ? &it->second : nullptr;
        }
        Tex t;
        t.used = frames_;
        std::string file;
        float factor = 1;
        bool found = false;
        if (src == ImageSource::Documents) {
            // Only a plain file name: a path from outside never leaves the documents folder.
            if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos && path != ".." &&
                path != ".") {
                file = docDir_ + "/" + path;
                found = fileExists(file);
            }
        } else {
            found = resolve(path, file, factor);
        }
        if (found) {
            SDL_Surface* loaded = IMG_Load(file.c_str());
            // One 32-bit layout for every picture (palettes included), so the copies and blits
            // take SDL's direct paths and opacity is read off one channel.
            SDL_Surface* s = loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
            if (loaded) SDL_FreeSurface(loaded);
            if (s) {
                t.pw = s->w;
                t.ph = s->h;
                t.cw = s->w / factor;
                t.ch = s->h / factor;
                t.opaque = fullyOpaque(s);
                const StillTexture still = makeStillTexture(r_, s, software_);
                t.tex = still.texture;
                t.pixels = still.pixels;
            } else {
                consoleLine("can't read picture " + path + ": " + IMG_GetError());
            }
        } else {
            consoleLine("missing picture " + path);
        }
        auto& slot = images_[k];
        slot = t;
        return slot.tex ? &slot : nullptr;
    }

    TTF_Font* font(const std::string& file, int px) {
        std::string k = file + "#" + std::to_string(px);
        auto it = fonts_.find(k);
        if (it != fonts_.end()) return it->second;
        TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), px);
        if (!f && !file.empty()) consoleLine("can't open font " + file + ": " + TTF_GetError());
        fonts_[k] = f;
        return f;
    }

    SDL_Surface* renderRuns(const std::string& fontName, int px, const std::string& text, int outlinePx = 0) {
        auto named = fontSet_.named.find(fontName);
        const std::string& primaryFile = named != fontSet_.named.end() ? named->second : fontSet_.defaultFile;
        TTF_Font* primary = font(primaryFile, px);
        // The fallbacks are opened only for a text the primary font can't draw whole: most texts
        // never need them, and the system's CJK fonts are large.
        std::vector<TTF_Font*> fallbacks;
        bool fallbacksOpen = false;
        auto openFallbacks = [&] {
            if (fallbacksOpen) return;
            fallbacksOpen = true;
            if (!fontSet_.fallbackFile.empty())
                if (TTF_Font* f = font(fontSet_.fallbackFile, px)) fallbacks.push_back(f);
            for (const auto& file : fontSet_.moreFallbacks)
                if (TTF_Font* f = font(file, px)) fallbacks.push_back(f);
        };
        if (!primary) {
            openFallbacks();
            if (fallbacks.empty()) return nullptr;
            primary = fallbacks.front();
        }
        // Split into runs of characters that one font draws.
        struct Run {
            TTF_Font* f;
            std::string s;
        };
        std::vector<Run> runs;
        for (size_t i = 0; i < text.size();) {
            const size_t start = i;
            const Utf8Char ch = decodeUtf8(text, i);
            const uint32_t cp = ch.code;
            i += ch.length;
            TTF_Font* f = primary;
            if (!TTF_GlyphIsProvided32(primary, cp)) {
                openFallbacks();
                for (TTF_Font* fb : fallbacks)
                    if (TTF_GlyphIsProvided32(fb, cp)) {
                        f = fb;
                        break;
                    }
            }
            if (runs.empty() || runs.back().f != f) runs.push_back({f, ""});
            runs.back().s += text.substr(start, i - start);
        }
        int ascent = 0, descent = 0;
        for (auto& r : runs) {
            ascent = std::max(ascent, TTF_FontAscent(r.f));
            descent = std::max(descent, -TTF_FontDescent(r.f));
        }
        std::vector<SDL_Surface*> parts;
        int width = 0;
        SDL_Color white{255, 255, 255, 255};
        for (auto& r : runs) {
            // Fonts are shared by every text of their size: the outline is set only for this call.
            if (outlinePx > 0) TTF_SetFontOutline(r.f, outlinePx);
            SDL_Surface* s = TTF_RenderUTF8_Blended(r.f, r.s.c_str(), white);
            if (outlinePx > 0) TTF_SetFontOutline(r.f, 0);
            parts.push_back(s);
            if (s) width += s->w;
        }
        if (outlinePx > 0) {
            ascent += outlinePx;
            descent += outlinePx;
        }
        SDL_Surface* out = SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(ascent + descent, 1), 32,
                                                          SDL_PIXELFORMAT_ARGB8888);
        SDL_FillRect(out, nullptr, SDL_MapRGBA(out->format, 255, 255, 255, 0));
        int x = 0;
        for (size_t i = 0; i < parts.size(); ++i) {
            SDL_Surface* s = parts[i];
            if (!s) continue;
            SDL_SetSurfaceBlendMode(s, SDL_BLENDMODE_NONE);
            SDL_Rect dst{x, ascent - outlinePx - TTF_FontAscent(runs[i].f), s->w, s->h};
            SDL_BlitSurface(s, nullptr, out, &dst);
            x += s->w;
            SDL_FreeSurface(s);
        }
        return out;
    }

    const Tex* textTexture(const std::string& fontName, float size, const std::string& text, int outlinePx = 0) {
        int px = std::max(1, int(std::lround(size * density_)));
        std::string k = fontName + "\x1f" + std::to_string(px) + "\x1f" + std::to_string(outlinePx) + "\x1f" + text;
        auto it = texts_.find(k);
        if (it != texts_.end()) {
            lru_.splice(lru_.begin(), lru_, it->second.second);
            it->second.first.used = frames_;
            return it->second.first.tex ? &it->second.first : nullptr;
        }
        Tex t;
        t.used = frames_;
        t.text = textKey(fontName, text);
        if (SDL_Surface* s = renderRuns(fontName, px, text.empty() ? " " : text, outlinePx)) {
            t.pw = s->w;
            t.ph = s->h;
            t.cw = s->w / density_;
            t.ch = s->h / density_;
            if (text.empty()) t.cw = 0;
            const StillTexture still = makeStillTexture(r_, s, software_);
            t.tex = still.texture;
            t.pixels = still.pixels;
        }
        lru_.push_front(k);
        auto& slot = texts_[k];
        slot = {t, lru_.begin()};
        // Texts change every frame in places (a counting score): keep the cache bounded.
        while (texts_.size() > 600) {
            auto old = texts_.find(lru_.back());
            destroy(old->second.first);
            texts_.erase(old);
            lru_.pop_back();
        }
        return slot.first.tex ? &slot.first : nullptr;
    }

    // When the screens on the stage change (one came or went), the pictures and texts that no
    // object of the tree shows any more and that this frame did not draw go, with their copies,
    // and the memory they held goes back to the system: so a screen gone leaves nothing behind.
    void releaseGone(const Group& root) {
        // The stage's groups (its scenes, its overlays) and what each holds: a screen's view.
        std::vector<const Object*> layers;
        for (size_t i = 0; i < root.numChildren(); ++i) {
            const Object* o = root.child(i);
            layers.push_back(o);
            if (o->kind() != Kind::Group) continue;
            const auto& g = static_cast<const Group&>(*o);
            for (size_t k = 0; k < g.numChildren(); ++k) layers.push_back(g.child(k));
        }
        if (layers == layers_) return;
        layers_ = std::move(layers);
        TreeHolds holds;
        collectHolds(root, holds);
        for (auto it = images_.begin(); it != images_.end();) {
            if (it->second.used != frames_ && !holds.pictures.count(it->first)) {
                destroy(it->second);
                it = images_.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = texts_.begin(); it != texts_.end();) {
            if (it->second.first.used != frames_ && !holds.texts.count(it->second.first.text)) {
                destroy(it->second.first);
                lru_.erase(it->second.second);
                it = texts_.erase(it);
            } else {
                ++it;
            }
        }
        returnFreeMemory();
    }

    void destroy(Tex& t) {
        if (t.pixels) SDL_FreeSurface(t.pixels);
        t.pixels = nullptr;
        if (!t.tex) return;
        variants_.forget(t.tex);
        SDL_DestroyTexture(t.tex);
        t.tex = nullptr;
    }

    // The surface the software renderer draws into, with what is queued for it drawn; null on a GPU.
    SDL_Surface* softwareTarget() {
        SDL_Surface* target = surface_ ? surface_ : software_ && window_ ? SDL_GetWindowSurface(window_) : nullptr;
        if (target) SDL_RenderFlush(r_);
        return target;
    }

    static PixelBlend pixelBlend(SDL_BlendMode mode) {
        return mode == SDL_BLENDMODE_NONE  ? PixelBlend::None
               : mode == SDL_BLENDMODE_ADD ? PixelBlend::Additive
                                           : PixelBlend::Normal;
    }

    void clearTextCache() {
        for (auto& [k, v] : texts_) destroy(v.first);
        texts_.clear();
        lru_.clear();
    }

    void dropTextures() {
        clearTextCache();
        canvases_.clear();
        for (auto& [k, t] : images_) destroy(t);
        images_.clear();
        variants_.clear();
    }

    void noteRenderer() {
        SDL_RendererInfo info{};
        software_ = r_ && SDL_GetRendererInfo(r_, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                    (info.flags & SDL_RENDERER_TARGETTEXTURE);
    }

    static SDL_Color color(const Color& c, float alpha) {
        auto ch = [](float v) { return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
        return SDL_Color{ch(c.r), ch(c.g), ch(c.b), ch(c.a * alpha)};
    }

    // Copies `tex` unscaled or stretched to `dst` with the colour, opacity and blending given.
    void copy(SDL_Texture* tex, const SDL_FRect& dst, SDL_Color c, SDL_BlendMode mode) {
        SDL_SetTextureBlendMode(tex, mode);
        SDL_SetTextureColorMod(tex, c.r, c.g, c.b);
        SDL_SetTextureAlphaMod(tex, c.a);
        SDL_RenderCopyF(r_, tex, nullptr, &dst);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
    }

    // The picture `t` over the local rectangle l, top, r, b under `m`.
    void quad(const Tex& t, Blend blend, const Affine& m, float l, float top, float r, float b, SDL_Color c) {
        const SDL_BlendMode mode = blend == Blend::Additive ? SDL_BLENDMODE_ADD
                                   : t.opaque && c.a == 255 ? SDL_BLENDMODE_NONE
                                                            : SDL_BLENDMODE_BLEND;
        SDL_Surface* target = t.pixels && t.still ? softwareTarget() : nullptr;
        ++drawCalls_;
        // Unturned, unmirrored pictures take the renderer's plain copy, much cheaper than
        // triangles in the software renderer.
        if (m.b == 0 && m.c == 0 && m.a > 0 && m.d > 0) {
            const SDL_FRect dst{m.a * l + m.tx, m.d * top + m.ty, m.a * (r - l), m.d * (b - top)};
            if (target && blitLevel(t, target, dst, c, mode)) return;
            copy(t.tex, dst, c, mode);
            return;
        }
        SDL_Vertex v[4];
        const float xs[4] = {l, r, r, l}, ys[4] = {top, top, b, b};
        const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
        for (int i = 0; i < 4; ++i) {
            m.apply(xs[i], ys[i], v[i].position.x, v[i].position.y);
            v[i].color = c;
            v[i].tex_coord = {us[i], vs[i]};
        }
        if (target && drawTurned(t, target, v, c, blend, true)) return;
        SDL_SetTextureBlendMode(t.tex, mode);
        static const int idx[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r_, t.tex, v, 4, idx, 6);
    }

    // The software renderer's own drawing of `t` (with pixels) unturned over `dst`, where SDL's
    // copy would place it: unscaled, or from a stretched copy. False where SDL must draw it.
    bool blitLevel(const Tex& t, SDL_Surface* target, const SDL_FRect& dst, SDL_Color c, SDL_BlendMode mode) {
        // The software renderer places a copy at the whole pixels these casts give.
        const SDL_Rect whole{int(dst.x), int(dst.y), int(dst.w), int(dst.h)};
        if (whole.w == t.pw && whole.h == t.ph)
            return blitPicture(target, clip_, t.pixels, whole.x, whole.y, c, pixelBlend(mode));
        // A stretch the clip cuts is sampled from a part of the picture: only a whole one is
        // copied (one past the output's edge SDL stretches whole too).
        if (!clipIsWhole_ && !inside(whole)) return false;
        const SDL_Surface* stretched = variants_.scaled(t.tex, whole.w, whole.h);
        return stretched && blitPicture(target, clip_, stretched, whole.x, whole.y, c, pixelBlend(mode));
    }

    // The same for `t` turned through the quad `v`, from a turned copy if `copies` (for a picture
    // that may keep its turn), else drawn straight.
    bool drawTurned(const Tex& t, SDL_Surface* target, const SDL_Vertex (&v)[4], SDL_Color c, Blend blend,
                    bool copies) {
        const SDL_FPoint corners[4] = {v[0].position, v[1].position, v[2].position, v[3].position};
        // The turned copy has transparent corners: it is always blended.
        const PixelBlend turnedBlend = blend == Blend::Additive ? PixelBlend::Additive : PixelBlend::Normal;
        SDL_Rect box;
        if (copies)
            if (const SDL_Surface* turned = variants_.turned(t.tex, t.pixels, corners, box))
                if (blitPicture(target, clip_, turned, box.x, box.y, c, turnedBlend)) return true;
        return drawQuad(target, clip_, t.pixels, corners, c, turnedBlend);
    }

    bool inside(const SDL_Rect& r) const {
        return r.x >= clip_.x && r.y >= clip_.y && r.x + r.w <= clip_.x + clip_.w && r.y + r.h <= clip_.y + clip_.h;
    }
    static SDL_BlendMode blendMode(Blend b) { return b == Blend::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND; }

    // An unturned rectangle with square corners as one fill, which the software renderer does in a
    // fraction of the time of two triangles over the same pixels; false for any other.
    bool plainRect(const Affine& m, float w, float h, float ax, float ay, float radius, SDL_Color c, Blend blend) {
        if (radius > 0 || m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0) return false;
        const float x0 = m.a * (-ax * w) + m.tx, y0 = m.d * (-ay * h) + m.ty;
        const float x1 = x0 + m.a * w, y1 = y0 + m.d * h;
        // The pixels whose centres lie inside, as the triangles would cover them.
        const long l = std::lround(x0), t = std::lround(y0), r = std::lround(x1), b = std::lround(y1);
        if (r > l && b > t) {
            const SDL_Rect px{int(l), int(t), int(r - l), int(b - t)};
            ++drawCalls_;
            // The software renderer draws into a surface of ours, or into the window's.
            SDL_Surface* target = surface_ ? surface_ : software_ && window_ ? SDL_GetWindowSurface(window_) : nullptr;
            if (target && blend == Blend::Normal) {
                SDL_RenderFlush(r_);  // what is queued lies beneath
                SDL_Rect clip;
                SDL_RenderGetClipRect(r_, &clip);
                if (blendFill(target, px, SDL_RenderIsClipEnabled(r_) ? &clip : nullptr, c)) return true;
            }
            SDL_SetRenderDrawColor(r_, c.r, c.g, c.b, c.a);
            SDL_RenderFillRect(r_, &px);
        }
        return true;
    }

    // An outline (a rounded rectangle's) filled straight into the software renderer's surface; a
    // fan's long thin triangles made a rounded panel cost milliseconds there. False when there is
    // no such surface.
    bool spans(SDL_FPoint centre, const std::vector<SDL_FPoint>& outline, SDL_Color c) {
        SDL_Surface* target = softwareTarget();  // what is queued lies beneath
        if (!target) return false;
        SDL_Rect clip;
        SDL_RenderGetClipRect(r_, &clip);
        if (!blendFan(target, centre, outline, SDL_RenderIsClipEnabled(r_) ? &clip : nullptr, c)) return false;
        ++drawCalls_;
        return true;
    }

    // A rounded rectangle as a fan of triangles (a ring of them for the stroke).
    void roundRect(const Affine& m, float w, float h, float ax, float ay, float radius, float inset, SDL_Color c,
                   bool ring, float ringWidth, Blend blend) {
        std::vector<SDL_FPoint> outline;
        auto outlineAt = [&](float ins, std::vector<SDL_FPoint>& pts) {
            pts.clear();
            float l = -ax * w + ins, t = -ay * h + ins, r = l + w - 2 * ins, b = t + h - 2 * ins;
            float rad = std::max(0.0f, std::min(radius - ins, std::min(r - l, b - t) / 2));
            const int seg = rad > 0 ? 10 : 0;
            struct C {
                float cx, cy, a0;
            } corners[4] = {
                {r - rad, t + rad, -90}, {r - rad, b - rad, 0}, {l + rad, b - rad, 90}, {l + rad, t + rad, 180}};
            for (auto& k : corners) {
                for (int i = 0; i <= seg; ++i) {
                    float a = (k.a0 + 90.0f * i / std::max(seg, 1)) * std::numbers::pi_v<float> / 180;
                    float px = k.cx + rad * std::cos(a), py = k.cy + rad * std::sin(a);
                    SDL_FPoint p;
                    m.apply(px, py, p.x, p.y);
                    pts.push_back(p);
                }
            }
        };
        std::vector<SDL_Vertex> v;
        std::vector<int> idx;
        outlineAt(inset, outline);
        SDL_FPoint centre;
        m.apply(-ax * w + w / 2, -ay * h + h / 2, centre.x, centre.y);
        if (!ring && blend == Blend::Normal && spans(centre, outline, c)) return;
        if (!ring) {
            v.push_back({centre, c, {0, 0}});
            for (auto& p : outline) v.push_back({p, c, {0, 0}});
            int n = int(outline.size());
            for (int i = 0; i < n; ++i) {
                idx.push_back(0);
                idx.push_back(1 + i);
                idx.push_back(1 + (i + 1) % n);
            }
        } else {
            std::vector<SDL_FPoint> inner;
            outlineAt(inset + ringWidth, inner);
            int n = int(outline.size());
            for (int i = 0; i < n; ++i) {
                v.push_back({outline[i], c, {0, 0}});
                v.push_back({inner[i], c, {0, 0}});
            }
            for (int i = 0; i < n; ++i) {
                int a = 2 * i, b = 2 * i + 1, cc = 2 * ((i + 1) % n), d = 2 * ((i + 1) % n) + 1;
                idx.insert(idx.end(), {a, b, cc, b, d, cc});
            }
        }
        SDL_RenderGeometry(r_, nullptr, v.data(), int(v.size()), idx.data(), int(idx.size()));
        ++drawCalls_;
    }

    class Sink final : public SpriteSink {
    public:
        Sink(SdlRenderer& r, const Affine& m, float alpha) : r_(r), m_(m), alpha_(alpha) {}
        void sprites(const std::string& image, Blend blend, std::span<const Sprite> run) override {
            const Tex* t = r_.image(image, ImageSource::Resources);
            if (!t) return;
            // Particles turn and grow every frame: drawn one by one straight into the software
            // renderer's surface, else as one batch of triangles.
            SDL_Surface* target = t->pixels ? r_.softwareTarget() : nullptr;
            SDL_SetTextureBlendMode(t->tex, blendMode(blend));
            verts_.clear();
            idx_.clear();
            for (const Sprite& s : run) {
                Affine local = m_ * Affine::of(s.x, s.y, s.rotation, 1, 1);
                float l = -s.width / 2, rr = s.width / 2, top = -s.anchorY * s.height, b = top + s.height;
                SDL_Color c{255, 255, 255, Uint8(std::lround(std::clamp(s.alpha * alpha_, 0.0f, 1.0f) * 255))};
                const float xs[4] = {l, rr, rr, l}, ys[4] = {top, top, b, b};
                const float us[4] = {0, 1, 1, 0}, vs[4] = {0, 0, 1, 1};
                SDL_Vertex v[4];
                for (int i = 0; i < 4; ++i) {
                    local.apply(xs[i], ys[i], v[i].position.x, v[i].position.y);
                    v[i].color = c;
                    v[i].tex_coord = {us[i], vs[i]};
                }
                if (target) {
                    // SDL draws a level quad as a stretched copy of the picture.
                    const bool level = local.b == 0 && local.c == 0 && local.a > 0 && local.d > 0;
                    const SDL_FRect dst{v[0].position.x, v[0].position.y, v[1].position.x - v[0].position.x,
                                        v[3].position.y - v[0].position.y};
                    if (level ? r_.blitLevel(*t, target, dst, c, blendMode(blend))
                              : r_.drawTurned(*t, target, v, c, blend, false))
                        continue;
                    // One SDL draws itself, in its place among the others.
                    static const int idx[6] = {0, 1, 2, 0, 2, 3};
                    SDL_RenderGeometry(r_.r_, t->tex, v, 4, idx, 6);
                    SDL_RenderFlush(r_.r_);
                    continue;
                }
                const int base = int(verts_.size());
                verts_.insert(verts_.end(), v, v + 4);
                idx_.insert(idx_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
            }
            ++r_.drawCalls_;
            if (!verts_.empty())
                SDL_RenderGeometry(r_.r_, t->tex, verts_.data(), int(verts_.size()), idx_.data(), int(idx_.size()));
        }

    private:
        SdlRenderer& r_;
        Affine m_;
        float alpha_;
        std::vector<SDL_Vertex> verts_;
        std::vector<int> idx_;
    };

    void drawObject(Object& o, const Affine& parentM, float parentAlpha) {
        if (!o.visible || !o.alive()) return;
        float a = parentAlpha * std::clamp(o.alpha, 0.0f, 1.0f);
        Affine m = parentM * Affine::of(o.x, o.y, o.rotation, o.xScale, o.yScale);
        switch (o.kind()) {
            case Kind::Group: {
                auto& g = static_cast<Group&>(o);
                for (size_t i = 0; i < g.numChildren(); ++i) drawObject(*g.child(i), m, a);
                break;
            }
            case Kind::Image: {
                auto& img = static_cast<Image&>(o);
                const Tex* t = image(img.path(), img.source());
                if (!t || a <= 0) break;
                float l, tp, r, b;
                o.localBounds(l, tp, r, b);
                quad(*t, o.blend, m, l, tp, r, b, SDL_Color{255, 255, 255, Uint8(std::lround(a * 255))});
                break;
            }
            case Kind::Canvas: {
                // Painted at the size it lands on the screen, so it is sharp at any density.
                auto& cv = static_cast<Canvas&>(o);
                const int pw = std::clamp(int(std::lround(cv.width() * std::hypot(m.a, m.b))), 1, 4096);
                const int ph = std::clamp(int(std::lround(cv.height() * std::hypot(m.c, m.d))), 1, 4096);
                SDL_Texture* tex = a > 0 ? canvases_.texture(r_, cv, pw, ph) : nullptr;
                if (!tex) break;
                Tex t;
                t.tex = tex;
                t.pw = cv.pixelWidth(), t.ph = cv.pixelHeight();
                t.cw = cv.width(), t.ch = cv.height();
                t.still = false;  // repainted whenever the app asks
                float l, tp, r, b;
                o.localBounds(l, tp, r, b);
                quad(t, o.blend, m, l, tp, r, b, SDL_Color{255, 255, 255, Uint8(std::lround(a * 255))});
                break;
            }
            case Kind::Text: {
                auto& tx = static_cast<Text&>(o);
                if (tx.text().empty() || a <= 0) break;
                const Tex* t = textTexture(tx.font(), tx.size(), tx.text());
                if (!t) break;
                if (tx.outlineWidth > 0) {
                    int opx = std::max(1, int(std::lround(tx.outlineWidth * density_)));
                    if (const Tex* rim = textTexture(tx.font(), tx.size(), tx.text(), opx)) {
                        float l, tp, r, b, grow = opx / density_;
                        o.localBounds(l, tp, r, b);
                        quad(*rim, o.blend, m, l - grow, tp - grow, r + grow, b + grow, color(tx.outline, a));
                    }
                }
                // Glyphs are white: the vertex colour gives the text its colour and opacity.
                float l, tp, r, b;
                o.localBounds(l, tp, r, b);
                quad(*t, o.blend, m, l, tp, r, b, color(tx.color, a));
                break;
            }
            case Kind::Rect: {
                auto& rc = static_cast<Rect&>(o);
                SDL_SetRenderDrawBlendMode(r_, blendMode(o.blend));
                if (rc.fill.a > 0 && !plainRect(m, rc.width(), rc.height(), o.anchorX, o.anchorY, rc.cornerRadius,
                                                color(rc.fill, a), o.blend))
                    roundRect(m, rc.width(), rc.height(), o.anchorX, o.anchorY, rc.cornerRadius, 0, color(rc.fill, a),
                              false, 0, o.blend);
                if (rc.strokeWidth > 0 && rc.stroke.a > 0)
                    roundRect(m, rc.width(), rc.height(), o.anchorX, o.anchorY, rc.cornerRadius, 0, color(rc.stroke, a),
                              true, rc.strokeWidth, o.blend);
                break;
            }
            case Kind::Particles: {
                auto& pl = static_cast<ParticleLayer&>(o);
                if (!pl.system()) break;
                Sink sink(*this, m, a);
                pl.system()->draw(sink);
                break;
            }
        }
    }

    SDL_Window* window_;
    bool fullScreen_ = false;
    WindowFullScreen fullScreenWindow_;
    SDL_Renderer* r_;
    SDL_Surface* surface_;
    std::string resDir_, docDir_;
    FontSet fontSet_;
    float density_ = 1;
    const ContentArea* area_ = nullptr;
    int drawCalls_ = 0;
    uint64_t frames_ = 0;                // frames rendered
    std::vector<const Object*> layers_;  // the stage's groups and screens at the last frame
    bool software_ = false;              // the software renderer: stretched and turned copies pay
    SDL_Rect clip_{};                    // this frame's clip: the content area
    bool clipIsWhole_ = true;
    TextureVariants variants_;
    std::unordered_map<std::string, Tex> images_;
    CanvasTextures canvases_;
    std::unordered_map<std::string, TTF_Font*> fonts_;
    std::list<std::string> lru_;
    std::unordered_map<std::string, std::pair<Tex, std::list<std::string>::iterator>> texts_;
};

// Without a GPU the "accelerated" renderer is OpenGL drawn by a software rasteriser (Mesa's
// llvmpipe): slower than SDL's own software renderer, which draws from our cached copies, and it
// loads a shader compiler of tens of MiB before the first frame. Linux shows a GPU as a DRM node;
// elsewhere one is taken to be there.
bool gpuPresent() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return false;
#else
    return true;
#endif
}

bool initSdlOnce(bool video) {
    static bool ttf = false, img = false;
    if (video && !SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        consoleLine(std::string("SDL video: ") + SDL_GetError());
        return false;
    }
    if (!ttf) ttf = TTF_Init() == 0;
    if (!img) img = (IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG) & IMG_INIT_PNG) != 0;
    return ttf;
}

}  // namespace

// What a window manager's title bar and borders take, at most, around a window.
constexpr int kWindowFrameW = 16, kWindowFrameH = 48;

std::unique_ptr<Renderer> Renderer::createWindow(const std::string& title, int w, int h) {
    if (!initSdlOnce(true)) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The device's screen shape at the largest size the desktop has room for: a 640x1024 screen
    // on a 1366x768 desktop would lose its top and bottom.
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) consoleLine(std::string("no desktop size: ") + SDL_GetError());
    const WindowSize size = windowSizeFor(w, h, usable.w, usable.h, kWindowFrameW, kWindowFrameH);
    SDL_Window* win = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!win) {
        consoleLine(std::string("can't open a window: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = nullptr;
    if (SDL_GetHint(SDL_HINT_RENDER_DRIVER) || gpuPresent())
        r = SDL_CreateRenderer(win, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) {
        // SDL would show the software renderer's frame through that same OpenGL.
        if (!gpuPresent()) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        r = SDL_CreateRenderer(win, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!r) {
        consoleLine(std::string("can't create a renderer: ") + SDL_GetError());
        SDL_DestroyWindow(win);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(win, r, nullptr);
}

std::unique_ptr<Renderer> Renderer::createOffscreen(int w, int h) {
    // No window: the software renderer draws straight into a surface.
    if (!initSdlOnce(false)) return nullptr;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Renderer* r = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
    if (!r) {
        consoleLine(std::string("can't create the offscreen renderer: ") + SDL_GetError());
        if (s) SDL_FreeSurface(s);
        return nullptr;
    }
    return std::make_unique<SdlRenderer>(nullptr, r, s);
}

}  // namespace eng
