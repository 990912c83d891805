// The sign check: the learner signs to the camera and is told, finger by finger, what to change.
// The live camera picture stands beside the sign's live hand, with a box where to hold the hand;
// the finger to fix is lit on both. A sign held right for a moment is accepted with the good
// sound. From a card it checks that card's sign ("now you try", back returns to the card); as a
// round of its own it asks letters and short words one after another.
//
// The camera picture stays in memory: each frame is drawn straight into a canvas and handed to
// the watcher, which looks at it on its own thread and wipes its copy; nothing is written to a
// file or sent anywhere. The frame never waits for the networks: it hands over the newest
// camera frame and reads the newest result.
#include <cmath>
#include <filesystem>
#include <future>
#include <numbers>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/core/Utf8.h"
#include "hand/Landmarks.h"
#include "hand/Renderer.h"
#include "model/History.h"
#include "model/SignCheckTexts.h"
#include "model/Signs.h"
#include "model/Utility.h"
#include "model/WordList.h"
#include "scenes/CardHand.h"
#include "scenes/HomeButton.h"
#include "scenes/LetterQuestion.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/SignCheck.h"
#include "scenes/SignSet.h"
#include "signcheck/Attempt.h"
#include "signcheck/Reference.h"
#include "signcheck/Watcher.h"

namespace quindle {
namespace {

constexpr float kHomeSize = 60;
constexpr double kNextMs = 900;  // from an accepted letter to the next
// Where the learner is asked to hold the hand, in shares of the camera frame: the box is square,
// this share of the frame's height, centred a little below the middle.
constexpr float kGuideCx = 0.5f, kGuideCy = 0.55f, kGuideShare = 0.5f;

constexpr int kLongestWord = 4;  // a round's words are short
// The words of a round when the shipped word list can't be read.
const char* const kWords[] = {"cat", "dog", "sun", "hat", "bed", "cup", "fox", "yes", "map", "bus", "hi", "red"};

std::string modelDir() { return pathIn(Folder::Resources, "handmodel"); }

using Mask = unsigned;  // one bit per finger, thumb first
constexpr Mask bit(signcheck::Finger f) { return 1u << int(f); }
constexpr Mask kFourFingers = 0x1e;

// The fingers a correction is about, to light them on the hands.
Mask fingersOf(const signcheck::Correction& c) {
    using K = signcheck::Correction::Kind;
    using F = signcheck::Finger;
    switch (c.kind) {
        case K::PointUp:
        case K::PointSideways:
        case K::PointDown:
        case K::Shake:
        case K::HoldStill:
        case K::FacePalm:
        case K::MoveBack:
        case K::MoveCloser:
        case K::WholeHand: return 0;
        case K::DrawJ: return bit(F::Pinky);
        case K::DrawZ: return bit(F::Index);
        case K::ThumbOut:
        case K::ThumbBeside:
        case K::ThumbAcross:
        case K::ThumbPalm:
        case K::ThumbBetween: return bit(F::Thumb);
        case K::ThumbUnder:
        case K::ThumbTouch: return bit(F::Thumb) | bit(c.finger);
        case K::Straighten:
        case K::Bend: return bit(c.finger);
        case K::Cross:
        case K::Uncross: return bit(F::Index) | bit(F::Middle);
        case K::Spread:
        case K::Together:
        case K::TipsOnThumb:
        case K::TipsInPalm: return kFourFingers;
    }
    return 0;
}

// Greedy lines of at most `room` units: between words, and between any two characters of a
// text written without spaces (Chinese, Japanese).
std::vector<std::string> wrapLines(const std::string& text, const std::string& font, float size, float room) {
    std::vector<std::string> pieces;  // each ends where a line may break
    std::string piece;
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const size_t n = eng::utf8CharLength(text, i);
        piece += text.substr(i, n);
        i += n;
        if (c == ' ' || n >= 3) pieces.push_back(std::move(piece)), piece.clear();
    }
    if (!piece.empty()) pieces.push_back(piece);
    std::vector<std::string> lines;
    std::string line;
    for (const std::string& p : pieces) {
        std::string longer = line + p;
        float w = 0, h = 0;
        if (eng::metrics()) eng::metrics()->textSize(font, size, longer, w, h);
        if (!line.empty() && w > room) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            lines.push_back(line);
            line = p;
        } else {
            line = longer;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line);
    return lines;
}

struct Rgba {
    float r, g, b, a;
};

// Lays `colour` over the pixel with its own opacity times `cover`.
void blendPixel(uint8_t* p, Rgba colour, float cover) {
    const float a = colour.a * std::clamp(cover, 0.0f, 1.0f);
    if (a <= 0) return;
    const float under = p[3] / 255.0f;
    const float out = a + under * (1 - a);
    auto mix = [&](int i, float c) { p[i] = uint8_t(std::lround((c * a + float(p[i]) * under * (1 - a)) / out)); };
    mix(0, colour.r), mix(1, colour.g), mix(2, colour.b);
    p[3] = uint8_t(std::lround(out * 255));
}

struct Point2 {
    float x, y;
};

// From the point to the nearest point of the segment a-b.
Point2 segmentOffset(float px, float py, float ax, float ay, float bx, float by) {
    const float dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    const float t = len2 > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / len2, 0.0f, 1.0f) : 0;
    return {px - ax - t * dx, py - ay - t * dy};
}

// Thick lines along the lit fingers, from the finger's base joint to its tip, a dark rim around
// a bright core, over RGBA pixels w x h. Each bone measures its distances only near itself; a
// pixel takes the nearest bone's.
void drawFingers(std::vector<uint8_t>& px, int w, int h, const std::array<Point2, 21>& points, Mask fingers,
                 float width) {
    std::vector<std::array<Point2, 2>> segments;
    for (int f = 0; f < signcheck::kFingers; ++f) {
        if (!(fingers & (1u << f))) continue;
        const auto finger = signcheck::Finger(f);
        for (int j = 0; j < 3; ++j)
            segments.push_back({points[size_t(signcheck::fingerPoint(finger, j))],
                                points[size_t(signcheck::fingerPoint(finger, j + 1))]});
    }
    if (segments.empty()) return;
    const float reach = width + 2;
    auto box = [&](float lo, float hi, int n, int& a, int& b) {
        a = std::max(0, int(std::max(lo - reach, -1.0f))), b = std::min(n - 1, int(std::min(hi + reach, float(n))));
    };
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (const auto& s : segments)
        for (const Point2& p : s)
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    int xa, xb, ya, yb;
    box(x0, x1, w, xa, xb);
    box(y0, y1, h, ya, yb);
    if (xa > xb || ya > yb) return;
    const int bw = xb - xa + 1;
    struct Nearest {
        float d2 = 1e18f;
        Point2 offset{};
    };
    std::vector<Nearest> nearest(size_t(bw) * size_t(yb - ya + 1));
    for (const auto& s : segments) {
        int sxa, sxb, sya, syb;
        box(std::min(s[0].x, s[1].x), std::max(s[0].x, s[1].x), w, sxa, sxb);
        box(std::min(s[0].y, s[1].y), std::max(s[0].y, s[1].y), h, sya, syb);
        for (int y = sya; y <= syb; ++y)
            for (int x = sxa; x <= sxb; ++x) {
                Nearest& n = nearest[size_t(y - ya) * size_t(bw) + size_t(x - xa)];
                const Point2 o = segmentOffset(float(x) + 0.5f, float(y) + 0.5f, s[0].x, s[0].y, s[1].x, s[1].y);
                if (const float d2 = o.x * o.x + o.y * o.y; d2 < n.d2) n = {d2, o};
            }
    }
    const Rgba rim{70, 40, 15, 0.9f}, core{255, 214, 40, 0.95f};
    for (int y = ya; y <= yb; ++y)
        for (int x = xa; x <= xb; ++x) {
            const Nearest& n = nearest[size_t(y - ya) * size_t(bw) + size_t(x - xa)];
            if (n.d2 >= (reach + 1) * (reach + 1)) continue;
            const float d = std::hypot(n.offset.x, n.offset.y);
            if (d >= reach) continue;
            uint8_t* p = &px[(size_t(y) * size_t(w) + size_t(x)) * 4];
            blendPixel(p, rim, width / 2 + 1.5f - d);
            blendPixel(p, core, width / 2 - d);
        }
}

// The outline of a square box with rounded corners, `line` pixels wide.
void drawBox(std::vector<uint8_t>& px, int w, int h, float cx, float cy, float half, float line, Rgba colour) {
    const float radius = half * 0.2f, band = line / 2 + 0.5f;
    for (int y = std::max(0, int(cy - half - line)); y <= std::min(h - 1, int(cy + half + line)); ++y)
        for (int x = std::max(0, int(cx - half - line)); x <= std::min(w - 1, int(cx + half + line)); ++x) {
            const float qx = std::fabs(float(x) + 0.5f - cx) - (half - radius);
            const float qy = std::fabs(float(y) + 0.5f - cy) - (half - radius);
            if (qx < 0 && qy < 0 && radius - std::max(qx, qy) >= band) continue;  // well inside the line
            const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f)) + std::min(std::max(qx, qy), 0.0f);
            const float d = std::fabs(outside - radius);
            blendPixel(&px[(size_t(y) * size_t(w) + size_t(x)) * 4], colour, line / 2 + 0.5f - d);
        }
}

// A ring around the centre, filled clockwise from the top as far as `share`.
void drawRing(std::vector<uint8_t>& px, int n, float share, Rgba colour) {
    const float c = float(n) / 2, r = float(n) * 0.47f, line = std::max(2.0f, float(n) * 0.035f);
    const float pi = std::numbers::pi_v<float>;
    // Only pixels this near the circle may be covered (a pixel's margin for the rounding).
    const float near = line / 2 + 1.5f, inner2 = std::max(0.0f, r - near) * std::max(0.0f, r - near),
                outer2 = (r + near) * (r + near);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const float dx = float(x) + 0.5f - c, dy = float(y) + 0.5f - c;
            if (const float d2 = dx * dx + dy * dy; d2 < inner2 || d2 > outer2) continue;
            float angle = std::atan2(dx, -dy);  // 0 at the top, growing clockwise
            if (angle < 0) angle += 2 * pi;
            if (angle > share * 2 * pi) continue;
            blendPixel(&px[(size_t(y) * size_t(n) + size_t(x)) * 4], colour,
                       line / 2 + 0.5f - std::fabs(std::hypot(dx, dy) - r));
        }
}

// An opaque square with rounded corners: a plain square, `inset` units inside the edge, under a
// rim `rim` units wide along the rounded edge. The same pixels as one filled rounded rectangle,
// which the software renderer fills many times more slowly. The square's corners stay inside the
// rounded ones (inset at least 0.3 of the radius) and it reaches under the rim (inset < rim).
void addRoundedSquare(eng::Group& g, float size, float radius, float rim, float inset, eng::Color colour, float x,
                      float y) {
    auto* middle = g.add<eng::Rect>(size - 2 * inset, size - 2 * inset, colour);
    middle->x = x, middle->y = y;
    auto* edge = g.add<eng::Rect>(size, size, eng::Color{0, 0, 0, 0});
    edge->stroke = colour;
    edge->strokeWidth = rim;
    edge->cornerRadius = radius;
    edge->x = x, edge->y = y;
}

class SignCheck final : public Screen {
public:
    // `set`: the card's set, whose current card is checked; nullptr: a round of its own.
    SignCheck(Model& model, const SignSet* set) : Screen(model, signCheckText), set_(set) {}
    // Quitting on this screen: the worker stops with it.
    ~SignCheck() override {
        if (opening_.valid()) opening_.wait();
        watcher_.reset();
    }

private:
    const SignSet* set_;
    // What is asked: each item a letter, a word (one sign per letter) or, from a card, the sign.
    std::vector<std::vector<std::string>> items_;
    size_t itemNo_ = 0, letterNo_ = 0;
    int acceptedCount_ = 0, skippedCount_ = 0;
    bool finished_ = false;
    std::optional<WordList> words_;
    std::optional<WordDeck> deck_;  // deals from words_

    // The camera and the watcher.
    std::future<std::unique_ptr<signcheck::HandTracker>> opening_;
    std::unique_ptr<signcheck::HandTracker> tracker_;  // opened, waiting for the first frame
    std::unique_ptr<signcheck::Watcher> watcher_;
    std::string openError_;
    bool cannotWatch_ = false, previewing_ = false;
    std::vector<uint8_t> frame_;     // the newest camera frame, packed RGB, never kept beyond the screen
    std::vector<uint8_t> incoming_;  // the camera's frame read now, into the same memory each time
    int frameW_ = 0, frameH_ = 0;
    uint64_t submitted_ = 0;    // the watcher's number of the frame handed over last
    uint64_t judgedFrame_ = 0;  // the watcher's frame number of the sighting judged last
    int looks_ = 0;             // sightings judged, for the driver
    std::optional<signcheck::Hand> seen_;
    std::optional<signcheck::Attempt> attempt_;  // the sign asked now
    std::vector<signcheck::Correction> corrections_;
    bool lookFailed_ = false;  // a frame could not be looked at (said once on the console)
    bool seenRight_ = false;
    double progress_ = 0;  // through the hold
    double shownAt_ = 0;
    std::string status_ = "getting_ready";  // a text key of signCheckText or a correction's key
    std::string shownMessage_;              // the message on screen, in full
    bool messageShown_ = false;
    Mask lit_ = 0;
    // What the canvases show now, so that they paint again only when it changes.
    struct CameraMarks {
        Mask lit = 0;  // fingers lit on the learner's hand (drawn where the hand was seen)
        bool good = false;
        bool operator==(const CameraMarks&) const = default;
    } cameraMarks_;
    Mask handMarksLit_ = 0;
    double handMarksProgress_ = 0;

    // The display.
    eng::Group* askLayer_ = nullptr;   // the title, the letters asked, the sign's hand
    eng::Group* textLayer_ = nullptr;  // what to do now
    eng::Group* buttonLayer_ = nullptr;
    eng::Canvas* camera_ = nullptr;
    eng::Canvas* handMarks_ = nullptr;  // the lit finger and the hold's ring over the sign's hand
    CardHand hand_;
    double handSeconds_ = 0;  // where the sign's hand is in its movement, as the hand itself counts
    float camW_ = 0, camH_ = 0, camX_ = 0, camY_ = 0, handSize_ = 0, handX_ = 0, handY_ = 0;
    eng::TaskId frames_ = 0, pending_ = 0;

    bool inRound() const { return set_ == nullptr; }
    const std::string& asked() const { return items_[itemNo_][letterNo_]; }
    const hand::Pose* askedPose() const { return finished_ ? nullptr : hand::signs().find(asked()); }

    eng::Text* caption(eng::Group& g, const std::string& s, float size, float x, float y,
                       eng::Color colour = {1, 1, 1, 1}) {
        return outlinedText(g, s, size, x, y, 1.5f, colour);
    }

    void create() override {
        auto* bg = view().add<eng::Image>("images/bg_3dwood.png", width(), height());
        bg->x = width() / 2, bg->y = height() / 2;
        layOut();
        addCamera();
        askLayer_ = view().add<eng::Group>();
        textLayer_ = view().add<eng::Group>();
        buttonLayer_ = view().add<eng::Group>();
        addButtons();
        if (inRound()) newRound();
        else
            items_ = {{set_->items[size_t(std::clamp(model().imageNo.value_or(1), 1, int(set_->items.size())) - 1)]}};
        showAsked();
        startWatching();
        frames_ = tasks().hold(engine().scheduler().onFrame([this](double ms) { frame(ms); }));
    }

    void hide(eng::Phase phase) override {
        if (phase != eng::Phase::Will) return;
        tasks().cancel(frames_);
        tasks().cancel(pending_);
        stopWatching();
        hand_.clear();
    }

    // The camera picture at the left, the sign's hand beside it at the right, in one row under
    // the letters asked; the area's width shared between them. The picture shows the square
    // middle of the frame, where the box is.
    void layOut() {
        const float w = width(), gap = 8;
        camW_ = std::round(w * 0.64f);
        camH_ = camW_;  // the middle of the frame, around the box
        camX_ = gap + camW_ / 2;
        camY_ = 96 + camH_ / 2;
        handSize_ = w - camW_ - 3 * gap;
        handX_ = w - gap - handSize_ / 2;
        handY_ = camY_ - camH_ / 2 + handSize_ / 2;
    }

    void addCamera() {
        addRoundedSquare(view(), camW_ + 6, 6, 4, 2, eng::Color::rgb(70, 40, 15), camX_, camY_);  // the frame
        camera_ = view().add<eng::Canvas>(camW_, camH_);
        camera_->name = "camera_picture";
        camera_->subject = "camera";
        camera_->x = camX_, camera_->y = camY_;
        camera_->setPainter([this](eng::Canvas& c, int w, int h) { paintCamera(c, w, h); });
        addRoundedSquare(view(), handSize_, 8, 5, 3, eng::Color::rgb(255, 248, 230), handX_, handY_);
    }

    void addButtons() {
        CleanGroup(buttonLayer_);
        const float homeX = width() - 10 - kHomeSize / 2, homeY = usableHeight() - 10 - kHomeSize / 2;
        addHomeButton(*buttonLayer_, engine().stage(), inRound() ? "home" : "back", kHomeSize, homeX, homeY,
                      [this] { leave(); });
        if (finished_) {
            pill("play_again", text("play_again"), width() / 2 - 30, homeY, [this] {
                newRound();
                showAsked();
            });
        } else if (inRound()) {
            pill("skip", text("skip"), 70, homeY, [this] { skip(); });
        } else {
            pill("more_signs", text("more_signs"), width() / 2 - 30, homeY, [this] { leaveTo("scr_sign_round"); });
        }
    }

    // A rounded text button.
    void pill(const std::string& id, const std::string& label, float x, float y, std::function<void()> act) {
        float w = 0, h = 0;
        if (eng::metrics()) eng::metrics()->textSize(font(), 18, label, w, h);
        auto* r =
            buttonLayer_->add<eng::Rect>(std::clamp(w + 28, 90.0f, 170.0f), 40, eng::Color::rgb(110, 62, 28, 235));
        r->cornerRadius = 12;
        r->strokeWidth = 2;
        r->stroke = eng::Color::rgb(255, 230, 180);
        r->name = id;
        r->x = x, r->y = y;
        auto* t = buttonLayer_->add<eng::Text>(label, font(), 18, eng::Color{1, 1, 1, 1});
        t->name = id + "_label";
        t->x = x, t->y = y;
        t->touchable = false;
        fitWidth(t, 150);
        r->takesFocus = true;
        r->setTouchHandler([this, r, act = std::move(act)](const eng::TouchEvent& e) {
            if (e.phase == eng::TouchPhase::Ended && r->hit(e.x, e.y) && !leaving()) act();
            return true;
        });
    }

    // A short word from the shipped list, dealt without repeats.
    std::string nextWord() {
        if (!deck_) {
            std::string error;
            if (auto list = WordList::load(pathIn(Folder::Resources, "words/words.txt"), &error)) {
                words_ = std::move(*list);
                deck_.emplace(*words_, kLongestWord, WordKind::Words, uint64_t(engine().random().between(0, 1 << 30)));
            } else {
                eng::consoleLine("Sign round: " + error + "; its own few words instead");
            }
        }
        std::string w = deck_ ? deck_->next() : "";
        if (w.empty()) w = kWords[engine().random().between(0, int(std::size(kWords)) - 1)];
        return w;
    }

    // A round: letters and short words by turns, eight in all.
    void newRound() {
        finished_ = false;
        items_.clear();
        itemNo_ = letterNo_ = 0;
        acceptedCount_ = skippedCount_ = 0;
        const std::vector<std::string> letters = alphabet();
        for (int i = 0; i < 8; ++i) {
            if (i % 3 == 2) {
                std::vector<std::string> signs;
                for (char c : nextWord()) signs.push_back(std::string(1, c));
                items_.push_back(signs);
            } else {
                items_.push_back({letters[size_t(engine().random().between(0, int(letters.size()) - 1))]});
            }
        }
        addButtons();
    }

    // The title, the letters asked (the one to sign now lit, those done green) and the sign's
    // live hand.
    void showAsked() {
        hand_.clear();
        CleanGroup(askLayer_);
        handMarks_ = nullptr;
        attempt_.reset();
        corrections_.clear();
        seenRight_ = false;
        progress_ = 0;
        lit_ = 0;
        shownAt_ = engine().now();
        const float w = width();
        if (finished_) {
            caption(*askLayer_, text("round_done"), 24, w / 2, 40)->name = "round_done";
            caption(*askLayer_, std::to_string(acceptedCount_) + " / " + std::to_string(acceptedCount_ + skippedCount_),
                    20, w / 2, 72)
                ->name = "round_score";
            auto* tick = askLayer_->add<eng::Image>("images/tick.png", handSize_ * 0.6f, handSize_ * 0.6f);
            tick->x = handX_, tick->y = handY_;
            setStatus("round_done");
            return;
        }
        attempt_.emplace(asked(), model().leftHanded);
        auto* title = caption(*askLayer_, text(inRound() ? "sign_this" : "now_you_try"), 20, 12, 24);
        title->anchorX = 0;
        title->name = "check_title";
        fitWidth(title, w * 0.6f);
        if (inRound()) {
            caption(*askLayer_, std::to_string(itemNo_ + 1) + " / " + std::to_string(items_.size()), 16, w - 12, 24)
                ->anchorX = 1;
        }
        const auto& item = items_[itemNo_];
        const float letterW = 40, left = w / 2 - letterW * float(item.size() - 1) / 2;
        for (size_t i = 0; i < item.size(); ++i) {
            const std::string label = inRound() || item.size() > 1 ? signLabel(item[i]) : set_->caption(item[i]);
            const eng::Color colour = i < letterNo_    ? eng::Color::rgb(140, 230, 120)
                                      : i == letterNo_ ? eng::Color::rgb(255, 214, 40)
                                                       : eng::Color{1, 1, 1, 0.8f};
            auto* t = caption(*askLayer_, label, i == letterNo_ ? 42 : 34, left + letterW * float(i), 64, colour);
            t->name = i == letterNo_ ? "asked_letter" : "word_letter";
        }
        if (hand_.show(engine().stage(), *askLayer_, asked(), handSize_, model().leftHanded)) {
            eng::Canvas* c = hand_.canvas();
            c->name = "sign_hand";
            c->x = handX_, c->y = handY_;
            c->setTouchHandler([](const eng::TouchEvent&) { return false; });  // not turned here
            handSeconds_ = 0;
            handMarks_ = askLayer_->add<eng::Canvas>(handSize_, handSize_);
            handMarks_->name = "sign_hand_marks";
            handMarks_->x = handX_, handMarks_->y = handY_;
            handMarks_->setPainter([this](eng::Canvas& c, int w, int h) { paintHandMarks(c, w, h); });
        }
        setStatus(watcher_ || tracker_ || opening_.valid() ? status_ : "cannot_watch");
        judge();
        markChanges();
    }

    void startWatching() {
        eng::Camera& camera = engine().camera();
        if (!camera.hasPreview() || !std::filesystem::exists(modelDir() + "/hand_landmark.onnx")) {
            cannotWatch_ = true;
            setStatus("cannot_watch");
            return;
        }
        camera.setPreview(true);
        previewing_ = true;
        // The networks take a moment to read; the screen keeps drawing meanwhile.
        signcheck::setInferenceThreads(1);
        opening_ = std::async(std::launch::async, [dir = modelDir(), this] {
            std::string error;
            auto t = signcheck::HandTracker::open(dir, error);
            if (!t) openError_ = error;
            return t;
        });
        setStatus("getting_ready");
    }

    // Stops the worker and the camera; nothing of the watching is left running.
    void stopWatching() {
        if (opening_.valid()) opening_.wait();
        opening_ = {};
        watcher_.reset();
        tracker_.reset();
        if (previewing_) engine().camera().setPreview(false);
        previewing_ = false;
        std::fill(frame_.begin(), frame_.end(), 0);
        std::fill(incoming_.begin(), incoming_.end(), 0);
        frame_.clear(), incoming_.clear();
        submitted_ = 0;
        seen_.reset();
    }

    void frame(double ms) {
        hand_.advance(ms);
        if (hand_.moving() && handMarks_) {
            handSeconds_ = std::fmod(handSeconds_ + ms / 1000.0, double(hand::loopSeconds(askedPose()->motion)));
            if (lit_) handMarks_->invalidate();
        }
        if (opening_.valid() && opening_.wait_for(std::chrono::seconds(0)) == std::future_status::ready) {
            tracker_ = opening_.get();
            if (!tracker_) {
                eng::consoleLine("Sign check: " + openError_);
                cannotWatch_ = true;
                stopWatching();
                setStatus("cannot_watch");
            } else {
                setStatus("hold_in_box");
            }
        }
        if (cannotWatch_) return;
        int w = 0, h = 0;
        const bool fresh = engine().camera().latestFrame(incoming_, w, h) && w > 0 && h > 0 &&
                           (w != frameW_ || h != frameH_ || incoming_ != frame_);
        if (fresh) {
            frame_.swap(incoming_);
            std::fill(incoming_.begin(), incoming_.end(), 0);  // the frame before
            frameW_ = w, frameH_ = h;
            camera_->invalidate();
        }
        if (tracker_ && !watcher_ && !frame_.empty()) {
            // The guide box is where the tracker looks first for a hand not yet found.
            tracker_->setGuide(signcheck::Region{kGuideCx * float(frameW_), kGuideCy * float(frameH_),
                                                 kGuideShare * float(frameH_), 0});
            watcher_ = std::make_unique<signcheck::Watcher>(std::move(tracker_));
        }
        if (watcher_) {
            signcheck::Sighting s = watcher_->latest();
            // A new frame goes to the watcher at once (it keeps only the newest while it looks at
            // one); the same frame again once it has been looked at: a hand held still is looked
            // at again and again, so its hold runs on.
            if (!frame_.empty() && (fresh || s.frame >= submitted_))
                submitted_ = watcher_->submit(frame_.data(), frameW_, frameH_);
            if (s.frame != 0 && s.frame != judgedFrame_) {
                judgedFrame_ = s.frame;
                ++looks_;
                seen_ = s.hand;
                if (!s.failure.empty()) {
                    // Said once on the console; on screen for as long as frames keep failing.
                    if (!lookFailed_)
                        eng::consoleLine("Sign check: a camera frame could not be looked at: " + s.failure);
                    lookFailed_ = true;
                    setStatus("cannot_look");
                    markChanges();
                } else {
                    judge();
                }
            }
        }
    }

    // The marks over the camera picture and the sign's hand paint again when they change (the
    // lit fingers on the learner's hand with every sighting).
    void markChanges() {
        const CameraMarks marks{seen_ ? lit_ : 0, seenRight_ || status_ == "well_done"};
        if (camera_ && (marks.lit || !(marks == cameraMarks_))) camera_->invalidate();
        cameraMarks_ = marks;
        if (handMarks_ && (lit_ != handMarksLit_ || progress_ != handMarksProgress_)) handMarks_->invalidate();
        handMarksLit_ = lit_, handMarksProgress_ = progress_;
    }

    // The newest sighting, a camera result, for the sign asked.
    void judge() {
        if (finished_ || !watcher_ || !attempt_ || pending_) return;
        const signcheck::Attempt::State state = attempt_->update(engine().now(), seen_);
        seenRight_ = state.right;
        corrections_ = state.corrections;
        progress_ = state.accepted ? 1 : state.progress;
        lit_ = corrections_.empty() ? 0 : fingersOf(corrections_.front());
        if (state.justAccepted) accept();
        else if (state.accepted)
            setStatus("well_done");
        else if (!seen_)
            setStatus("hold_in_box");
        else if (state.right)
            setStatus("keep_holding");
        else if (!corrections_.empty())
            setStatus(signcheck::messageKey(corrections_.front()));
        markChanges();
    }

    // The sign the learner's hand makes, if any still shape judges it right ("" for none).
    std::string recognised() const {
        if (!seen_) return "";
        if (seenRight_) return asked();
        signcheck::Hand hand = *seen_;
        if (model().leftHanded)
            hand.world = signcheck::mirrored(hand.world), hand.image = signcheck::mirrored(hand.image);
        const signcheck::Features f = signcheck::featuresOf(hand);
        for (const std::string& s : signcheck::referenceSigns())
            if (auto ref = signcheck::reference(s); ref && signcheck::judge(f, *ref).right) return s;
        return "";
    }

    void accept() {
        model().play("good");
        recordAnswer("signcheck", asked(), asked(), engine().now() - shownAt_);
        ++acceptedCount_;
        setStatus("well_done");
        if (inRound())
            pending_ = tasks().hold(engine().after(kNextMs, [this] {
                pending_ = 0;
                advance();
            }));
    }

    void skip() {
        if (finished_ || pending_) return;
        model().play("drop1");
        recordAnswer("signcheck", asked(), recognised(), engine().now() - shownAt_);
        ++skippedCount_;
        advance();
    }

    void advance() {
        if (++letterNo_ >= items_[itemNo_].size()) {
            letterNo_ = 0;
            if (++itemNo_ >= items_.size()) {
                itemNo_ = 0;
                finished_ = true;
                addButtons();
            }
        }
        showAsked();
    }

    // The message under the picture, laid out again only when it changes.
    void setStatus(const std::string& key) {
        std::string message;
        if (key.rfind("fix_", 0) == 0 && !corrections_.empty()) message = correctionText(corrections_.front(), lang());
        else if (key != "round_done")
            message = text(key);
        if (messageShown_ && key == status_ && message == shownMessage_) return;
        status_ = key;
        shownMessage_ = message;
        messageShown_ = true;
        CleanGroup(textLayer_);
        const float size = 18, room = width() - 24;
        std::vector<std::string> lines = wrapLines(message, font(), size, room);
        float y = camY_ + camH_ / 2 + 24;
        for (const std::string& line : lines) {
            const bool good = key == "keep_holding" || key == "well_done";
            auto* t = caption(*textLayer_, line, size, width() / 2, y,
                              good ? eng::Color::rgb(150, 240, 130) : eng::Color{1, 1, 1, 1});
            t->name = "check_message";
            fitWidth(t, room);
            y += size * 1.3f;
        }
    }

    // The newest camera frame, as in a mirror, with the box where to hold the hand and the
    // learner's lit finger.
    void paintCamera(eng::Canvas& canvas, int w, int h) {
        std::vector<uint8_t> px(size_t(w) * size_t(h) * 4);
        const bool have = !frame_.empty() && frameW_ > 0 && frameH_ > 0;
        // The frame cut to the picture's shape about its centre, then scaled.
        const float scale = have ? std::max(float(w) / float(frameW_), float(h) / float(frameH_)) : 1;
        const float offX = have ? (float(frameW_) * scale - float(w)) / 2 : 0;
        const float offY = have ? (float(frameH_) * scale - float(h)) / 2 : 0;
        if (have) {
            // Where each column of the picture comes from in a row of the frame, mirrored.
            std::vector<size_t> from(static_cast<size_t>(w));
            for (int x = 0; x < w; ++x)
                from[size_t(x)] = size_t(std::clamp(int((float(w - 1 - x) + 0.5f + offX) / scale), 0, frameW_ - 1)) * 3;
            for (int y = 0; y < h; ++y) {
                const int fy = std::clamp(int((float(y) + 0.5f + offY) / scale), 0, frameH_ - 1);
                const uint8_t* row = &frame_[size_t(fy) * size_t(frameW_) * 3];
                uint8_t* p = &px[size_t(y) * size_t(w) * 4];
                for (int x = 0; x < w; ++x, p += 4) {
                    const uint8_t* q = row + from[size_t(x)];
                    p[0] = q[0], p[1] = q[1], p[2] = q[2], p[3] = 255;
                }
            }
        } else {
            for (size_t i = 0; i < px.size(); i += 4) px[i] = 40, px[i + 1] = 30, px[i + 2] = 24, px[i + 3] = 255;
        }
        if (have) {
            auto toPicture = [&](float fx, float fy) {
                return Point2{float(w) - (fx * scale - offX), fy * scale - offY};
            };
            const Point2 c = toPicture(kGuideCx * float(frameW_), kGuideCy * float(frameH_));
            const bool good = seenRight_ || status_ == "well_done";
            drawBox(px, w, h, c.x, c.y, kGuideShare * float(frameH_) * scale / 2, std::max(2.0f, float(w) / 110),
                    good ? Rgba{120, 230, 100, 0.95f} : Rgba{255, 255, 255, 0.85f});
            if (seen_ && lit_) {
                std::array<Point2, 21> points;
                for (size_t i = 0; i < points.size(); ++i) points[i] = toPicture(seen_->image[i].x, seen_->image[i].y);
                drawFingers(px, w, h, points, lit_, std::max(3.0f, float(w) / 45));
            }
        }
        canvas.setPixels(w, h, std::move(px));
    }

    // Over the sign's hand: the fingers to fix, where the hand draws them, and the hold's ring.
    void paintHandMarks(eng::Canvas& canvas, int w, int h) {
        const int n = std::max(1, std::min(w, h));
        std::vector<uint8_t> px(size_t(n) * size_t(n) * 4);
        const hand::Pose* pose = askedPose();
        if (pose && lit_) {
            // As the hand is drawn: the movement at this time, the mirror of a left hand, seen
            // from the front, the framing's span across the picture.
            const hand::Landmarks still = hand::landmarks(*pose);
            const hand::Rigid motion = hand::motionAt(*pose, hand::movementAt(pose->motion, float(handSeconds_)));
            const hand::Framing framing = hand::framingFor(*pose);
            const float mirror = model().leftHanded ? -1.0f : 1.0f, k = float(n) / framing.span;
            std::array<Point2, 21> points;
            for (size_t i = 0; i < points.size(); ++i) {
                const hand::Vec3 p = motion * still[i];
                points[i] = {(p.x - framing.centre.x) * mirror * k + float(n) / 2,
                             float(n) / 2 - (p.y - framing.centre.y) * k};
            }
            drawFingers(px, n, n, points, lit_, std::max(3.0f, float(n) / 16));
        }
        if (progress_ > 0) drawRing(px, n, float(progress_), Rgba{90, 200, 70, 0.9f});
        canvas.setPixels(n, n, std::move(px));
    }

    void leave() { leaveTo(inRound() ? "scr_main" : set_->cardScene); }

    nlohmann::json state() const override {
        nlohmann::json s = {{"mode", inRound() ? "round" : "card"},
                            {"status", status_},
                            {"watching", watcher_ != nullptr},
                            {"looks", looks_},
                            {"accepted_count", acceptedCount_},
                            {"skipped_count", skippedCount_},
                            {"finished", finished_}};
        if (!finished_ && !items_.empty()) {
            s["asked"] = asked();
            std::string item;
            for (const std::string& sign : items_[itemNo_]) item += sign;
            s["item"] = item;
            s["letter_no"] = letterNo_;
        }
        nlohmann::json lit = nlohmann::json::array();
        for (int f = 0; f < signcheck::kFingers; ++f)
            if (lit_ & (1u << f)) lit.push_back(signcheck::fingerKey(signcheck::Finger(f)));
        s["lit"] = lit;
        s["hand_seen"] = seen_.has_value();
        return s;
    }
};

}  // namespace

bool canCheckSigns(eng::Engine& engine) {
    return engine.camera().hasPreview() && std::filesystem::exists(modelDir() + "/hand_landmark.onnx");
}

std::unique_ptr<eng::Scene> newSignCheck(Model& model, const SignSet& set) {
    return std::make_unique<SignCheck>(model, &set);
}
std::unique_ptr<eng::Scene> newSignRound(Model& model) { return std::make_unique<SignCheck>(model, nullptr); }

}  // namespace quindle
