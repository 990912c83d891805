// Photographs of real people's hands through the whole check, as a learner meets it: each photo
// (a hand cut out on black, SIGN/NAME.jpeg) framed as a webcam would see it (640x480, the hand
// 0.45 to 0.75 of the height in the screen's guide, on black and in a cluttered room, and
// mirrored for a left-handed learner), followed by the tracker for three seconds of frames as if
// held still, and judged by an attempt at its sign as the app does. Per sign: accepted as
// itself within three seconds, right in its last frame, accepted as another sign, the most
// common first correction; then the whole table's figures per condition.
//
// The networks' part is the slow one, so the hands each frame gave can be written to a file
// (--save) and judged again from it (--load) while the judge is being worked on.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/signcheck/FeatureLine.h"
#include "signcheck/Attempt.h"
#include "signcheck/HandTracker.h"
#include "signcheck/Reference.h"
#include "signcheck/SignJudge.h"

using namespace signcheck;
using signcheck::bench::featureLine;
using signcheck::bench::placeName;
using signcheck::bench::sameShape;
namespace fs = std::filesystem;

namespace {

constexpr int kW = 640, kH = 480;
// The screen's guide: where the learner is asked to hold the hand.
constexpr float kGuideCx = 0.5f, kGuideCy = 0.55f, kGuideShare = 0.5f;
constexpr double kFrameMs = 1000.0 / 30, kWithinMs = 3000;
// The tracker is run until its crop settles (a still picture then reads the same every frame).
constexpr int kMaxLooks = 12;
const float kShares[] = {0.45f, 0.6f, 0.75f};

struct Photo {
    std::string sign, path;
};

struct Condition {
    float share = 0.6f;
    bool room = false, left = false;
    std::string name() const {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%.2f %s %s", share, room ? "room " : "black", left ? "left " : "right");
        return buf;
    }
};

// One photo under one condition: the hands of the frames until the tracker settled.
struct Trial {
    int photo = 0;
    Condition condition;
    std::vector<std::optional<Hand>> hands;
};

// A hand cut out on black, as straight-alpha RGBA: the darkest pixels are the background.
struct Cutout {
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
};

std::optional<Cutout> loadCutout(const std::string& path) {
    SDL_Surface* raw = IMG_Load(path.c_str());
    if (!raw) return std::nullopt;
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!s) return std::nullopt;
    Cutout c{std::vector<uint8_t>(size_t(s->w) * s->h * 4), s->w, s->h};
    for (int y = 0; y < s->h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < s->w; ++x) {
            uint8_t* p = &c.rgba[(size_t(y) * s->w + x) * 4];
            std::copy(row + x * 4, row + x * 4 + 3, p);
            int m = std::max({p[0], p[1], p[2]});
            p[3] = uint8_t(std::clamp((m - 18) * 255 / 24, 0, 255));
        }
    }
    SDL_FreeSurface(s);
    return c;
}

// A cluttered room: a wall with shelves, pictures and objects of many colours, a darker floor,
// and grain; fixed by `seed` so every condition of a photo sees the same room.
void paintRoom(std::vector<uint8_t>& rgb, uint32_t seed) {
    auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
            float t = float(y) / kH;
            bool floor = t > 0.85f;
            float light = floor ? 0.5f : 1.0f - 0.3f * t;
            p[0] = uint8_t((floor ? 110 : 200) * light), p[1] = uint8_t((floor ? 85 : 185) * light),
            p[2] = uint8_t((floor ? 70 : 160) * light);
        }
    for (int k = 0; k < 40; ++k) {
        int w = 20 + next() % 160, h = 10 + next() % 140, x0 = int(next() % kW) - 40, y0 = int(next() % kH) - 40;
        uint8_t c[3] = {uint8_t(next() >> 24), uint8_t(next() >> 24), uint8_t(next() >> 24)};
        bool stripes = next() % 3 == 0;
        for (int y = std::max(0, y0); y < std::min(kH, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(kW, x0 + w); ++x) {
                if (stripes && (x / 6) % 2) continue;
                uint8_t* p = &rgb[(size_t(y) * kW + x) * 3];
                std::copy(c, c + 3, p);
            }
    }
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(std::clamp(int(rgb[i]) + int(next() >> 29) - 4, 0, 255));
}

std::vector<uint8_t> frameOf(const Cutout& c, const Condition& cond, uint32_t seed) {
    std::vector<uint8_t> rgb(size_t(kW) * kH * 3, 0);
    if (cond.room) paintRoom(rgb, seed);
    int side = int(cond.share * kH);
    int x0 = int(kGuideCx * kW) - side / 2, y0 = int(kGuideCy * kH) - side / 2;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            int fx = x0 + x, fy = y0 + y;
            if (fx < 0 || fy < 0 || fx >= kW || fy >= kH) continue;
            const uint8_t* q = &c.rgba[((size_t(y) * c.h / side) * c.w + size_t(x) * c.w / side) * 4];
            uint8_t* p = &rgb[(size_t(fy) * kW + fx) * 3];
            float a = q[3] / 255.f;
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(q[k] * a + p[k] * (1 - a) + 0.5f);
        }
    if (cond.left)  // a left hand seen from the front is the right hand's mirror image
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW / 2; ++x)
                for (int k = 0; k < 3; ++k)
                    std::swap(rgb[(size_t(y) * kW + x) * 3 + k], rgb[(size_t(y) * kW + kW - 1 - x) * 3 + k]);
    return rgb;
}

std::vector<std::optional<Hand>> follow(HandTracker& tracker, const std::vector<uint8_t>& rgb) {
    tracker.reset();
    tracker.setGuide(Region{kGuideCx * kW, kGuideCy * kH, kGuideShare * kH, 0});
    std::vector<std::optional<Hand>> out;
    for (int k = 0; k < kMaxLooks; ++k) {
        out.push_back(tracker.track(rgb.data(), kW, kH));
        if (out.size() >= 2) {
            const auto &a = out[out.size() - 2], &b = out.back();
            bool same = !a && !b;
            if (a && b) {
                same = true;
                for (int i = 0; i < kLandmarks; ++i)
                    same = same && a->image[i].x == b->image[i].x && a->image[i].y == b->image[i].y;
            }
            if (same) break;
        }
    }
    return out;
}

// The hands of a trial, one frame after another for three seconds (the last repeated: the crop
// has settled), through an attempt at `sign`.
struct Outcome {
    bool accepted = false, lastRight = false, seen = false;
    std::string firstCorrection;
};

Outcome attemptAt(const Trial& t, const std::string& sign) {
    Attempt attempt(sign, t.condition.left);
    Outcome o;
    size_t i = 0;
    for (double ms = 0; ms <= kWithinMs; ms += kFrameMs) {
        const auto& hand = t.hands[std::min(i++, t.hands.size() - 1)];
        Attempt::State s = attempt.update(ms, hand);
        o.seen = o.seen || bool(hand);
        if (s.justAccepted) o.accepted = true;
        o.lastRight = s.right;
        if (o.firstCorrection.empty() && !s.corrections.empty()) o.firstCorrection = englishText(s.corrections[0]);
    }
    if (!o.seen) o.firstCorrection = "(no hand)";
    return o;
}

void writeHand(std::ostream& out, const std::optional<Hand>& h) {
    if (!h) {
        out << " -";
        return;
    }
    out << " " << h->presence;
    for (const auto* set : {&h->image, &h->world})
        for (const Point& p : *set) out << " " << p.x << " " << p.y << " " << p.z;
}

std::optional<Hand> readHand(std::istream& in) {
    std::string first;
    in >> first;
    if (first == "-") return std::nullopt;
    Hand h;
    h.frameW = kW, h.frameH = kH;
    h.presence = std::stof(first);
    for (auto* set : {&h.image, &h.world})
        for (Point& p : *set) in >> p.x >> p.y >> p.z;
    return h;
}

}  // namespace

// Usage: bench_signcheck_real PHOTO_DIR [--save FILE | --load FILE] [--threads N] [--models DIR]
int main(int argc, char** argv) {
    std::string photoDir, save, load, models = std::string(QUINDLE_ASSETS_DIR) + "/handmodel";
    int threads = 4;
    bool verbose = false, features = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--save") save = value();
        else if (a == "--load")
            load = value();
        else if (a == "--threads")
            threads = std::max(1, std::atoi(value().c_str()));
        else if (a == "--models")
            models = value();
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--features")
            features = true;
        else
            photoDir = a;
    }
    if (photoDir.empty()) photoDir = QUINDLE_REAL_HANDS_DIR;
    std::vector<Photo> photos;
    std::error_code ec;
    for (const auto& dir : fs::directory_iterator(photoDir, ec)) {
        if (!dir.is_directory()) continue;
        std::string sign = dir.path().filename().string();
        if (!reference(sign)) continue;
        for (const auto& f : fs::directory_iterator(dir.path()))
            if (f.path().extension() == ".jpeg" || f.path().extension() == ".jpg" || f.path().extension() == ".png")
                photos.push_back({sign, f.path().string()});
    }
    if (photos.empty()) {
        std::fprintf(stderr, "bench_signcheck_real: no photos in %s (SIGN/NAME.jpeg)\n", photoDir.c_str());
        return 1;
    }
    std::sort(photos.begin(), photos.end(), [](const Photo& a, const Photo& b) { return a.path < b.path; });
    std::vector<Condition> conditions;
    for (bool left : {false, true})
        for (bool room : {false, true})
            for (float s : kShares) conditions.push_back({s, room, left});

    std::vector<Trial> trials;
    for (size_t p = 0; p < photos.size(); ++p)
        for (const Condition& c : conditions) trials.push_back({int(p), c, {}});

    if (!load.empty()) {
        std::ifstream in(load);
        for (Trial& t : trials) {
            size_t n = 0;
            in >> n;
            for (size_t k = 0; k < n; ++k) t.hands.push_back(readHand(in));
            if (!in) {
                std::fprintf(stderr, "bench_signcheck_real: %s does not match these photos\n", load.c_str());
                return 1;
            }
        }
    } else {
        SDL_Init(0);
        IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
        setInferenceThreads(1);
        std::vector<std::optional<Cutout>> cutouts;
        for (const Photo& p : photos) cutouts.push_back(loadCutout(p.path));
        std::atomic<size_t> next{0};
        std::vector<std::thread> pool;
        for (int k = 0; k < threads; ++k)
            pool.emplace_back([&] {
                std::string error;
                auto tracker = HandTracker::open(models, error);
                if (!tracker) {
                    std::fprintf(stderr, "bench_signcheck_real: %s\n", error.c_str());
                    return;
                }
                for (size_t i; (i = next++) < trials.size();) {
                    Trial& t = trials[i];
                    if (!cutouts[t.photo]) continue;
                    t.hands = follow(*tracker, frameOf(*cutouts[t.photo], t.condition, uint32_t(t.photo) * 7919u + 13));
                }
            });
        for (auto& th : pool) th.join();
        if (!save.empty()) {
            std::ofstream out(save);
            out.precision(7);
            for (const Trial& t : trials) {
                out << t.hands.size();
                for (const auto& h : t.hands) writeHand(out, h);
                out << "\n";
            }
        }
    }

    std::vector<std::string> signs = referenceSigns();
    if (features)
        for (const std::string& sign : signs)
            std::printf("features %-3s ref %-44s %s\n", sign.c_str(), "", featureLine(*reference(sign)).c_str());
    struct Row {
        int trials = 0, accepted = 0, lastRight = 0, asOther = 0;
        std::map<std::string, int> corrections, others;
    };
    std::map<std::string, Row> bySign;
    std::map<std::string, Row> byCondition, byPerson;
    std::map<std::string, int> correctionCounts;
    int total = 0, accepted = 0, asOther = 0, leftDiffers = 0;
    // (photo, share, room) -> accepted with the right hand, to compare the mirrored left hand with.
    std::map<std::tuple<int, float, bool>, bool> rightAccepted;
    for (const Trial& t : trials) {
        if (t.hands.empty()) continue;
        const std::string& sign = photos[t.photo].sign;
        Outcome o = attemptAt(t, sign);
        Row& r = bySign[sign];
        Row& c = byCondition[t.condition.name()];
        // The person: the photo's name up to its first '_' (the photos name their signer first).
        std::string person = fs::path(photos[t.photo].path).filename().string();
        person = person.substr(0, person.find('_'));
        ++byPerson[person].trials, byPerson[person].accepted += o.accepted;
        ++r.trials, ++c.trials, ++total;
        r.accepted += o.accepted, c.accepted += o.accepted, accepted += o.accepted;
        r.lastRight += o.lastRight, c.lastRight += o.lastRight;
        if (!o.accepted) ++r.corrections[o.firstCorrection], ++correctionCounts[o.firstCorrection];
        if (features && t.hands.back()) {
            Hand seen = *t.hands.back();
            if (t.condition.left) seen.image = mirrored(seen.image), seen.world = mirrored(seen.world);
            std::printf(
                "features %-3s %s %-44s %s\n", sign.c_str(), o.accepted ? "ok " : "NO ",
                (fs::path(photos[t.photo].path).filename().string().substr(0, 18) + " " + t.condition.name()).c_str(),
                featureLine(featuresOf(seen)).c_str());
        }
        if (verbose && !o.accepted)
            std::printf("refused %-3s %-60s %s: %s\n", sign.c_str(), fs::path(photos[t.photo].path).filename().c_str(),
                        t.condition.name().c_str(), o.firstCorrection.c_str());
        auto key = std::make_tuple(t.photo, t.condition.share, t.condition.room);
        if (!t.condition.left) rightAccepted[key] = o.accepted;
        else if (rightAccepted.count(key) && rightAccepted[key] != o.accepted)
            ++leftDiffers;
        for (const std::string& other : signs) {
            if (other == sign || sameShape(sign, other)) continue;
            if (attemptAt(t, other).accepted) {
                ++r.asOther, ++c.asOther, ++asOther, ++r.others[other];
                if (verbose)
                    std::printf("taken   %-3s as %-3s %-54s %s\n", sign.c_str(), other.c_str(),
                                fs::path(photos[t.photo].path).filename().c_str(), t.condition.name().c_str());
            }
        }
    }

    std::printf("sign  trials  accepted  right-last  as-another  most common first correction when refused\n");
    for (const std::string& sign : signs) {
        if (!bySign.count(sign)) continue;
        const Row& r = bySign[sign];
        std::string common, others;
        int most = 0;
        for (const auto& [text, n] : r.corrections)
            if (n > most) most = n, common = text + " (" + std::to_string(n) + ")";
        for (const auto& [o, n] : r.others) others += " " + o + "x" + std::to_string(n);
        std::printf("%-4s  %5d  %4d %3.0f%%  %4d        %4d%-12s  %s\n", sign.c_str(), r.trials, r.accepted,
                    100.0 * r.accepted / r.trials, r.lastRight, r.asOther, others.c_str(), common.c_str());
    }
    std::printf("\ncondition (hand share, background, hand)  accepted        as another sign\n");
    for (const auto& [name, c] : byCondition)
        std::printf("%-22s                    %4d/%-4d %3.0f%%   %d\n", name.c_str(), c.accepted, c.trials,
                    100.0 * c.accepted / c.trials, c.asOther);
    std::printf("\nperson  accepted\n");
    for (const auto& [name, c] : byPerson)
        std::printf("%-8s %4d/%-4d %3.0f%%\n", name.c_str(), c.accepted, c.trials, 100.0 * c.accepted / c.trials);
    std::printf("\nfirst corrections of the refused:\n");
    std::vector<std::pair<int, std::string>> sorted;
    for (const auto& [text, n] : correctionCounts) sorted.push_back({n, text});
    std::sort(sorted.rbegin(), sorted.rend());
    for (const auto& [n, text] : sorted) std::printf("%5d  %s\n", n, text.c_str());
    std::printf(
        "\n%zu photos, %d trials: accepted as its own sign within 3 s %d (%.1f%%); accepted as another sign %d; "
        "left hand judged unlike the mirrored right in %d of %d\n",
        photos.size(), total, accepted, 100.0 * accepted / std::max(total, 1), asOther, leftDiffers, total / 2);
    return 0;
}
