// Reading fingerspelled words: the live hand spells a word at the player's speed, the player
// types what they read and confirms. A right word plays the good sound and, with autoplay, the
// next word follows; a wrong one shows the typed and the right word letter by letter with the
// letters that differ marked. Replay (also slower) and skip at any time; the words read right in
// a row and the fastest word read right at the top. Every answer is kept with the player.
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/ui/Button.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Widgets.h"
#include "model/History.h"
#include "model/Utility.h"
#include "model/WordAnswers.h"
#include "model/WordList.h"
#include "model/WordTexts.h"
#include "scenes/HomeButton.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"
#include "scenes/Toggle.h"
#include "scenes/WordHand.h"

namespace quindle {
namespace {

constexpr double kNextWordMs = 1200;  // after a right word, with autoplay

// The shipped list, read once for the app's life; null (with a console line) when it can't be.
const WordList* shippedWords() {
    // The load runs on the first call and its result is kept either way: after a failure the
    // console line appears once and later calls return null without trying the file again. The
    // pointer handed out points into this static, so it stays valid while the app runs.
    static std::optional<WordList> list = [] {
        std::string error;
        auto l = WordList::load(pathIn(Folder::Resources, "words/words.txt"), &error);
        if (!l) eng::consoleLine("words/words.txt: " + error);
        return l;
    }();
    return list ? &*list : nullptr;
}

// Text other than "words" or "names" counts as both, "both" itself included.
WordKind kindOf(const std::string& kind) {
    return kind == "words" ? WordKind::Words : kind == "names" ? WordKind::Names : WordKind::Both;
}

// At most one decimal, cut and not rounded: 3 gives "3", 1.5 gives "1.5", 0.75 gives "0.7". Halved
// speeds from slower replays are what bring the decimals.
std::string speedText(double lettersPerSecond) {
    std::string s = std::to_string(int(lettersPerSecond));
    if (lettersPerSecond != int(lettersPerSecond)) s += "." + std::to_string(int(lettersPerSecond * 10) % 10);
    return s;
}

// The screen runs on phase_. nextWord takes a word from the deck and play starts the hand; tick
// moves it on and turns Playing into Answering when the spelling ends; confirm turns either into
// Right or Wrong. Whatever changes phase_ then calls showFeedback, which draws the screen's middle
// from it. Members that point to display objects are null until create has placed them.
class WordReading final : public Screen {
public:
    explicit WordReading(Model& model) : Screen(model, wordText) {}

    // NoWords means the deck gave nothing, or there is no deck. state() turns a phase into its
    // name by position, so a phase added or moved here needs the same change in kPhases.
    enum class Phase { Playing, Answering, Right, Wrong, NoWords };

    WordSettings settings_;
    WordScores scores_;
    std::optional<WordDeck> deck_;
    std::string word_;
    double rate_ = 3, slowest_ = 3;  // the word's speed now, and the slowest it was shown at
    Phase phase_ = Phase::Playing;
    // Set by the first accepted answer to a word and cleared by nextWord. It keeps a word from
    // being recorded twice, and tells tick that a finished replay goes back to the result instead
    // of asking again.
    bool answered_ = false;
    // Made by confirm and kept through a replay, so that the comparison can be drawn again
    // afterwards.
    std::vector<LetterPair> pairs_;
    // Engine time when the word first came up. Replays leave it alone, so the recorded answer time
    // includes them.
    double shownAt_ = 0;
    int wordsShown_ = 0;

    WordHand hand_;
    eng::Canvas* handCanvas_ = nullptr;
    eng::Group* feedback_ = nullptr;  // the answer's feedback, where the hand stands
    eng::TextField* field_ = nullptr;
    eng::Text *scoreText_ = nullptr, *speedLabel_ = nullptr, *longestLabel_ = nullptr;
    eng::Rect *track_ = nullptr, *knob_ = nullptr;
    eng::Button *kind_ = nullptr, *next_ = nullptr;
    eng::TaskId frames_ = 0, pending_ = 0;  // pending_: the next word after a right one, 0 when none
    // Centre and side of the hand's square, set in create. The feedback and the Next button are
    // placed from them.
    float handY_ = 0, handSize_ = 0;

    // "1.5 letters/s", "1 letter/s".
    std::string speedPhrase(double lettersPerSecond) {
        return speedText(lettersPerSecond) + " " + text(lettersPerSecond == 1 ? "per_second_one" : "per_second");
    }

    // With anchorX 0 the text starts at x; with 0.5 it is centred on it.
    eng::Text* label(eng::Group& g, const std::string& s, float size, float x, float y, float anchorX = 0) {
        auto* t = outlinedText(g, s, size, x, y, 1.5f);
        t->anchorX = anchorX;
        return t;
    }

    // All of the screen's wooden buttons come from here, so the check for leaving and the sound
    // stand in one place. The action is copied into the handler, which outlives this call.
    eng::Button* button(const char* name, const std::string& caption, float w, float h, float x, float y,
                        std::function<void()> act, float fontSize = 14) {
        eng::ButtonOptions o;
        o.name = name;
        o.defaultFile = "images/wood_panel.png";
        o.width = w, o.height = h;
        o.label = caption;
        o.font = font();
        o.fontSize = fontSize;
        o.onRelease = [this, act](const eng::TouchEvent&) {
            // Once the screen is on its way out a release does nothing, not even the sound.
            if (leaving()) return;
            model().play("drop1");
            act();
        };
        auto* b = view().add<eng::Button>(engine().stage(), o);
        b->x = x, b->y = y;
        if (eng::Text* t = b->label()) fitWidth(t, w - 8);
        return b;
    }

    // --- the words ---

    void makeDeck() {
        // Dropped first, so that without a list there is no deck at all, which nextWord takes as
        // having no words.
        deck_.reset();
        const WordList* list = shippedWords();
        if (!list) return;
        // Called again whenever the length or the kind changes. The word on screen stays; the new
        // choice counts from the next word on.
        deck_.emplace(*list, settings_.longest, kindOf(settings_.kind),
                      uint64_t(engine().random().between(0, 1 << 30)));
        // Where the player left off: the words answered before come after the others.
        for (const std::string& w : answeredWords()) deck_->markUsed(w);
    }

    void nextWord() {
        // A skip during the pause after a right word comes through here too. Without this the
        // waiting task would fire later and replace the new word.
        cancelNext();
        const std::string w = deck_ ? deck_->next() : "";
        // The empty word_ left here is what play, confirm, skip and replay test before doing
        // anything.
        if (w.empty()) {
            word_.clear();
            hand_.stop();
            phase_ = Phase::NoWords;
            showFeedback();
            return;
        }
        word_ = w;
        ++wordsShown_;
        answered_ = false;
        // A new word starts again at the setting, whatever slower replay the last one had.
        rate_ = slowest_ = settings_.speed;
        showSpeed(rate_);
        if (field_) field_->setText("");
        shownAt_ = engine().now();
        play();
    }

    // Spells word_ from its start at rate_, for a new word and for a replay alike. It leaves
    // answered_ as it is, which is how a replay of an answered word is told apart.
    void play() {
        if (word_.empty()) return;
        // Set before showFeedback, which shows the hand only in Playing and Answering; tick too
        // moves the hand only in Playing.
        phase_ = Phase::Playing;
        hand_.spell(word_, float(rate_), model().leftHanded);
        showFeedback();
    }

    void tick(double ms) {
        // In the other phases the hand rests, so the work below for a finished word runs once per
        // playing.
        if (phase_ != Phase::Playing) return;
        hand_.advance(ms);
        if (!hand_.finished()) return;
        // The replay of an answered word ends in its result again, with no second record, score or
        // sound.
        if (answered_) {
            phase_ = normalizedAnswer(field_->text()) == word_ ? Phase::Right : Phase::Wrong;
            showFeedback();
            return;
        }
        phase_ = Phase::Answering;
        // The desktop's keyboard types into the field at once.
        if (field_ && !engine().gui().editing() && !engine().gui().alertOpen()) engine().gui().beginEdit(*field_);
    }

    // --- answering ---

    void confirm() {
        // Both the Check button and the field's Enter come here, and the word may still be
        // playing. A second press on the same word ends at this line.
        if (answered_ || word_.empty() || !field_) return;
        const std::string typed = normalizedAnswer(field_->text());
        // Nothing typed is not an answer: the word stays open, and the streak is untouched.
        if (typed.empty()) return;
        answered_ = true;
        const bool right = typed == word_;
        pairs_ = lineUp(word_, typed);
        // The record gets the text as it was typed; the comparison above uses the normalized one.
        record(field_->text(), right);
        if (right) {
            model().play("good");
            ++scores_.streak;
            // The slowest showing counts, not the setting: a word set to 4 letters a second,
            // replayed at 2 and then read right, can raise the best speed only to 2.
            scores_.bestSpeed = std::max(scores_.bestSpeed, slowest_);
            phase_ = Phase::Right;
            // pending_ has to be set before showFeedback below, since showNext hides the Next
            // button while a word is on its way.
            if (settings_.autoplay)
                pending_ = tasks().hold(engine().after(kNextWordMs, [this] {
                    // This task has now run, so its id is dropped before nextWord calls
                    // cancelNext.
                    pending_ = 0;
                    nextWord();
                }));
        } else {
            model().play("bad");
            scores_.streak = 0;
            phase_ = Phase::Wrong;
        }
        // An answer given before the end of the spelling cuts it short. The timeline goes with it,
        // so a later replay starts a fresh one.
        hand_.stop();
        showFeedback();
    }

    // The word in the player's stats, and each of its letters in the answer history.
    void record(const std::string& typed, bool right) {
        storeWordAnswer({word_, typed, slowest_, right}, engine().now() - shownAt_);
    }

    void cancelNext() {
        // The id goes back to 0 because showNext reads any other value as a word on its way.
        tasks().cancel(pending_);
        pending_ = 0;
    }

    // Next, once the word is answered, unless the next word is already on its way.
    void showNext() { next_->visible = (phase_ == Phase::Right && !pending_) || phase_ == Phase::Wrong; }

    void skip() {
        if (word_.empty()) return;
        // An unanswered word counts as read wrong with nothing typed, and ends the streak. An
        // answered one has its record already and is only passed over.
        if (!answered_) {
            record("", false);
            scores_.streak = 0;
        }
        nextWord();
    }

    void replay(bool slower) {
        if (word_.empty()) return;
        // Otherwise the word waiting after a right answer would break into the replay. Autoplay
        // does not set it again for this word; the Next button takes over when the replay ends.
        cancelNext();
        // A replay at the slider's speed, or slower: half the speed it played at.
        rate_ = slower ? std::max<double>(WordSettings::kSlowest, rate_ / 2) : settings_.speed;
        // Halving works on the last speed shown, so with a setting of 6 two slower replays run at
        // 3 and 1.5, though not below kSlowest. A later replay at full speed brings rate_ back to
        // 6 but leaves slowest_ at 1.5.
        slowest_ = std::min(slowest_, rate_);
        showSpeed(rate_);
        play();
    }

    // --- what the screen shows ---

    void showScores() {
        std::string s = text("streak") + ": " + std::to_string(scores_.streak);
        // The best speed is left out until a word has been read right.
        if (scores_.bestSpeed > 0) s += "   " + text("best") + ": " + speedPhrase(scores_.bestSpeed);
        scoreText_->setText(s);
        fitWidth(scoreText_, width() - 70);
    }

    void showFeedback() {
        showScores();
        // The feedback is built anew on each call, so what the last call made has to go first.
        CleanGroup(feedback_);
        // The hand while the word plays and until it is answered; never a letter with it.
        const bool handShown = phase_ == Phase::Playing || phase_ == Phase::Answering;
        handCanvas_->visible = handShown;
        showNext();
        if (handShown) return;
        const float cx = width() / 2, top = handY_ - handSize_ / 2;
        if (phase_ == Phase::NoWords) {
            label(*feedback_, text("no_words"), 18, cx, handY_, 0.5f)->name = "feedback";
            return;
        }
        if (phase_ == Phase::Right) {
            auto* t = label(*feedback_, text("right"), 30, cx, handY_ - 20, 0.5f);
            t->name = "feedback";
            t->color = eng::Color::rgb(140, 240, 110);
            label(*feedback_, upper(word_), 26, cx, handY_ + 24, 0.5f)->name = "answer_word";
            return;
        }
        auto* t = label(*feedback_, text("wrong"), 24, cx, top + 20, 0.5f);
        t->name = "feedback";
        t->color = eng::Color::rgb(255, 190, 90);
        // The two words letter by letter, a gap where a letter was left out or put in.
        const float box = std::min(26.0f, (width() - 24) / float(std::max<size_t>(pairs_.size(), 1)));
        // The row is centred on the screen. At a width of 320 five pairs get the full box of 26,
        // so the row starts at 160 - 65 = 95 and the first tile's centre is at 108. Twelve pairs
        // would not fit at 26 and shrink to 296 / 12, about 24.7.
        const float left = cx - box * float(pairs_.size()) / 2;
        // Centre lines of the typed row and the right row, measured from the top of the hand's
        // square.
        const float rows[2] = {top + 74, top + 136};
        label(*feedback_, text("you_typed"), 13, 12, rows[0] - box / 2 - 12)->name = "typed_label";
        label(*feedback_, text("the_word"), 13, 12, rows[1] - box / 2 - 12)->name = "right_label";
        for (size_t i = 0; i < pairs_.size(); ++i) {
            const LetterPair& p = pairs_[i];
            const float x = left + box * (float(i) + 0.5f);
            for (int row = 0; row < 2; ++row) {
                // A zero character marks a gap: in the typed row a letter left out, in the right
                // row one put in.
                const char c = row == 0 ? p.typed : p.right;
                // Equal letters have the same pale ground in both rows; where they differ, the
                // typed one is reddish and the right one yellow.
                const eng::Color ground = p.same()   ? eng::Color::rgb(255, 248, 230)
                                          : row == 0 ? eng::Color::rgb(255, 150, 140)
                                                     : eng::Color::rgb(255, 226, 110);
                // Three units narrower than its place, which leaves the space between neighbours.
                auto* r = feedback_->add<eng::Rect>(box - 3, box * 1.15f, ground);
                r->name = std::string(row == 0 ? "typed_" : "right_") + std::to_string(i + 1);
                r->cornerRadius = 4;
                r->stroke = p.same() ? kInk : eng::Color::rgb(200, 30, 30);
                r->strokeWidth = p.same() ? 1 : 2;
                r->x = x, r->y = rows[row];
                // A gap keeps its coloured tile and has no letter on it.
                if (!c) continue;
                auto* l = feedback_->add<eng::Text>(std::string(1, char(std::toupper(c))), font(), box * 0.7f, kInk);
                l->name = r->name + "_letter";
                l->x = x, l->y = rows[row];
            }
        }
    }

    static std::string upper(std::string s) {
        for (char& c : s) c = char(std::toupper(c));
        return s;
    }

    // --- settings ---

    // The slider says the speed the hand spells at: the setting, or a slower replay's, until the
    // slider moves or the next word comes.
    void showSpeed(double lettersPerSecond) {
        speedLabel_->setText(text("speed") + ": " + speedPhrase(lettersPerSecond));
        // Clear of the knob where it stands slowest.
        speedLabel_->setScale(1);
        // The room runs from the label's start to 6 units before the knob at its leftmost. At a
        // width of 320 the track starts at 150.4, so the label gets 150.4 - 11 - 6 - 12 = 121.4.
        fitWidth(speedLabel_, track_->x - track_->width() / 2 - knob_->width() / 2 - 6 - speedLabel_->x);
        // Linear from kSlowest at the track's left end to kFastest at its right. The speed may be
        // a fraction here, so after a slower replay the knob can stand between two whole steps.
        knob_->x = track_->x - track_->width() / 2 +
                   track_->width() * float(lettersPerSecond - WordSettings::kSlowest) /
                       float(WordSettings::kFastest - WordSettings::kSlowest);
    }

    // Saves the settings and writes the captions from them, so each change of a setting ends here.
    // It needs the slider, the length label and the kind button in place.
    void store() {
        storeWordSettings(settings_);
        showSpeed(settings_.speed);
        longestLabel_->setText(text("longest") + ": " + std::to_string(settings_.longest));
        // The label starts at 12 and may reach 102; the minus button, 30 wide around 122, begins
        // at 107.
        fitWidth(longestLabel_, 90);
        if (eng::Text* t = kind_->label()) {
            // The setting's own value is also the key of its caption.
            t->setText(text(settings_.kind.c_str()));
            fitWidth(t, 84);
        }
    }

    void setSpeedAt(float x) {
        const float left = track_->x - track_->width() / 2;
        // A finger dragged past either end of the track gives that end's speed.
        const float u = std::clamp((x - left) / track_->width(), 0.0f, 1.0f);
        const int speed =
            WordSettings::kSlowest + int(std::lround(u * (WordSettings::kFastest - WordSettings::kSlowest)));
        // A drag sends many positions within one whole step; only a new step is stored.
        if (speed == settings_.speed) return;
        // The word being spelled keeps its rate_; the new setting is used by the next plain replay
        // or the next word.
        settings_.speed = speed;
        store();
    }

    void placeSlider(float y) {
        const float w = width();
        speedLabel_ = label(view(), "", 14, 12, y);
        speedLabel_->name = "speed_label";
        // The left part of the row is kept for the speed label.
        const float trackLeft = w * 0.47f, trackRight = w - 20;
        track_ = view().add<eng::Rect>(trackRight - trackLeft, 8, eng::Color::rgb(255, 248, 230));
        track_->name = "speed_slider";
        track_->cornerRadius = 4;
        track_->stroke = kInk;
        track_->strokeWidth = 1.5f;
        track_->x = (trackLeft + trackRight) / 2, track_->y = y;
        knob_ = view().add<eng::Rect>(22, 22, eng::Color::rgb(255, 214, 80));
        knob_->name = "speed_knob";
        knob_->cornerRadius = 11;
        knob_->stroke = kInk;
        knob_->strokeWidth = 2;
        knob_->y = y;
        // The track and the knob take a touch a finger's height around the track.
        auto* area = view().add<eng::Rect>(trackRight - trackLeft + 24, 34, eng::Color{0, 0, 0, 0});
        area->name = "speed_area";
        // The area is 12 units wider than the track at each end, so the knob, 11 to each side of
        // its centre, can be caught at the extremes too.
        area->x = track_->x, area->y = y;
        // In the keyboard's focus the arrows step it.
        area->takesFocus = true;
        engine().stage().keyFocus().setOwnKeys(*area, [this](eng::Key k) {
            // Other keys are reported as not used. The two arrows are reported as used even at the
            // end of the range, where nothing changes.
            if (k != eng::Key::Left && k != eng::Key::Right) return false;
            const int speed = std::clamp(settings_.speed + (k == eng::Key::Right ? 1 : -1), WordSettings::kSlowest,
                                         WordSettings::kFastest);
            if (speed != settings_.speed && !leaving()) {
                settings_.speed = speed;
                store();
            }
            return true;
        });
        area->setTouchHandler([this, area](const eng::TouchEvent& e) {
            if (leaving()) return true;
            // From here until the finger lifts, the drag belongs to the slider even when it strays
            // off the area.
            if (e.phase == eng::TouchPhase::Began) engine().stage().setFocus(area);
            if (e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled)
                engine().stage().setFocus(nullptr);
            // Lifting the finger still sets the speed at its last place; a cancelled touch sets
            // nothing more.
            if (e.phase != eng::TouchPhase::Cancelled) setSpeedAt(e.x);
            return true;
        });
    }

    void placeSettings(float y) {
        const float w = width();
        longestLabel_ = label(view(), "", 14, 12, y);
        longestLabel_->name = "longest_label";
        auto step = [this](int by) {
            const int longest = std::clamp(settings_.longest + by, WordSettings::kShortest, WordSettings::kLongest);
            // At either limit nothing is stored and the deck is not rebuilt.
            if (longest == settings_.longest) return;
            settings_.longest = longest;
            store();
            makeDeck();
        };
        button(
            "longest_minus", "-", 30, 30, 122, y, [step] { step(-1); }, 18);
        button(
            "longest_plus", "+", 30, 30, 156, y, [step] { step(+1); }, 18);
        kind_ = button("kind", text(settings_.kind.c_str()), 92, 30, w - 58, y, [this] {
            // Goes round from words to names to both and back to words.
            settings_.kind = settings_.kind == "words" ? "names" : settings_.kind == "names" ? "both" : "words";
            store();
            makeDeck();
        });
    }

    void placeAutoplay(float y) {
        // No pictures and no sizes are given, so the toggle builds itself from the two texts,
        // which drawAsSwitch needs.
        ToggleOptions o;
        o.onText = text("autoplay_on");
        o.offText = text("autoplay_off");
        o.font = font();
        o.textSize = 14;
        o.state = settings_.autoplay;
        o.callback = [this](Toggle& t) {
            settings_.autoplay = t.state;
            store();
            // Turning autoplay off also calls off the word already waiting. This comes before
            // showNext, which then finds pending_ at 0 and shows the Next button. Turning it on
            // starts nothing by itself; it counts from the next right answer.
            if (!t.state) cancelNext();
            showNext();
        };
        auto* toggle = view().add<Toggle>(o);
        // Named before drawAsSwitch, which makes the track's name from it: "autoplay_switch".
        toggle->name = "autoplay";
        toggle->onElement()->name = "autoplay_on";
        toggle->offElement()->name = "autoplay_off";
        // Puts the switch's left edge at 12. With texts 80 wide the track is 18 * 1.8 = 32.4 wide
        // and the reach is 40 + 8 + 32.4 = 80.4, so the control stands at 92.4.
        toggle->x = 12 + toggle->drawAsSwitch(18), toggle->y = y;
        for (eng::Object* e : {toggle->onElement(), toggle->offElement()})
            if (e && e->kind() == eng::Kind::Text) {
                auto& t = static_cast<eng::Text&>(*e);
                t.outlineWidth = 1.5f;
                t.outline = kInk;
            }
    }

    // The order matters: the settings are read before the widgets that show them, store and
    // nextWord run when the widgets they write to exist, and the frames start last because tick
    // uses the hand, the field and the feedback.
    void create() override {
        settings_ = readWordSettings();
        scores_ = readWordScores();
        eng::Group& v = view();
        const float w = width(), h = float(engine().area().height), u = usableHeight();
        auto* bg = v.add<eng::Image>("images/bg_3dwood.png", w, h);
        bg->x = w / 2, bg->y = h / 2;
        // Made for the shortest area (430 units above the banner); a taller one gives the hand
        // the room.
        const float extra = std::max(0.0f, u - 430);
        const float topY = 24;
        addHomeButton(v, engine().stage(), "home", 40, w - 26, topY, [this] { leave(); });
        scoreText_ = label(v, "", 14, 10, topY);
        scoreText_->name = "score";

        // With a usable height of 500, extra is 70 and the hand 180 + 49 = 229 units, unless the
        // width less 40 is smaller. Its centre is then at 48 + 114.5 = 162.5.
        handSize_ = std::min(w - 40, 180 + extra * 0.7f);
        handY_ = 48 + handSize_ / 2;
        handCanvas_ = hand_.add(v, handSize_);
        handCanvas_->name = "word_hand";
        handCanvas_->x = w / 2, handCanvas_->y = handY_;
        feedback_ = v.add<eng::Group>();

        float y = handY_ + handSize_ / 2 + 22 + extra * 0.05f;
        eng::TextFieldOptions o;
        o.name = "answer";
        o.width = w - 120;
        o.font = font();
        o.prompt = text("prompt");
        o.restoreWhenEmpty = false;
        o.allowed = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
        o.onEnter = [this](const std::string&) { confirm(); };
        o.typingOpens = true;  // after Escape, or a tap elsewhere, a typed letter brings it back
        field_ = v.add<eng::TextField>(engine().gui(), o);
        field_->x = 12 + o.width / 2, field_->y = y;
        button("check", text("check"), 88, 32, w - 56, y, [this] { confirm(); });

        const float gap = 40 + extra * 0.06f;
        y += gap;
        const float third = (w - 24) / 3;
        button("replay", text("replay"), third - 6, 32, 12 + third * 0.5f, y, [this] { replay(false); });
        button("slower", text("slower"), third - 6, 32, 12 + third * 1.5f, y, [this] { replay(true); });
        button("skip", text("skip"), third - 6, 32, 12 + third * 2.5f, y, [this] { skip(); });
        // It overlaps the foot of the hand's square, which is free by then: showNext shows it only
        // once the word is answered and the hand hidden.
        next_ = button(
            "next", text("next"), 110, 34, w / 2, handY_ + handSize_ / 2 - 12, [this] { nextWord(); }, 16);
        // Enter, once the word is answered, is Next (the key's binding lives while Next is shown).
        engine().stage().bindKey(*next_, eng::Key::Enter, [this] {
            if (leaving()) return;
            model().play("drop1");
            nextWord();
        });
        y += gap;
        placeSlider(y);
        y += gap;
        placeSettings(y);
        y += gap - 4;
        placeAutoplay(y);
        // The speed and length labels were made empty; this fills them.
        store();

        makeDeck();
        nextWord();
        frames_ = tasks().hold(engine().scheduler().onFrame([this](double ms) { tick(ms); }));
    }

    void hide(eng::Phase p) override {
        // The work is done once, before the screen goes, while the view's objects are still there.
        if (p != eng::Phase::Will) return;
        // The frames stop first, since tick uses the hand and the field that are let go below.
        tasks().cancel(frames_);
        cancelNext();
        hand_.clear();
        CleanGroup(feedback_);
        engine().gui().removeAllFields();
        field_ = nullptr;
    }

    // The app may end with the field being typed into: its overlay goes with the screen.
    void destroy() override { engine().gui().removeAllFields(); }

    void leave() { leaveTo("scr_main"); }

    // A snapshot of the screen as JSON. It reads the members and changes nothing.
    nlohmann::json state() const override {
        static const char* const kPhases[] = {"playing", "answering", "right", "wrong", "no_words"};
        nlohmann::json s = {{"word", word_},
                            {"phase", kPhases[int(phase_)]},
                            {"rate", rate_},
                            {"words_shown", wordsShown_},
                            {"streak", scores_.streak},
                            {"best_speed", scores_.bestSpeed},
                            {"settings",
                             {{"speed", settings_.speed},
                              {"longest", settings_.longest},
                              {"kind", settings_.kind},
                              {"autoplay", settings_.autoplay}}}};
        // The timeline exists from spell until stop or clear, so these entries are absent once an
        // answer is confirmed, until a replay.
        if (hand_.timeline()) {
            // In the order of hand::SpellingFrame::Phase, whose value picks the name.
            static const char* const kFrame[] = {"hold", "movement", "move"};
            const hand::SpellingFrame f = hand_.frame();
            s["elapsed_ms"] = hand_.elapsedMs();
            s["duration_ms"] = hand_.durationMs();
            s["left_handed"] = hand_.leftHanded();
            s["frame"] = {{"phase", kFrame[int(f.phase)]},
                          {"letter", f.letter},
                          {"sign", f.pose.sign},
                          {"t", f.t},
                          {"offset", {f.offset.x, f.offset.y, f.offset.z}}};
        }
        // Each entry is the right letter, then the typed one, with an empty string for a gap: an
        // "a" left out by the player gives ["a", ""].
        nlohmann::json pairs = nlohmann::json::array();
        for (const LetterPair& p : pairs_)
            pairs.push_back({p.right ? std::string(1, p.right) : "", p.typed ? std::string(1, p.typed) : ""});
        s["comparison"] = pairs;
        return s;
    }
};

}  // namespace

std::unique_ptr<eng::Scene> newWordReading(Model& model) { return std::make_unique<WordReading>(model); }

}  // namespace quindle
