// The ranking board: the server's ranking ten rows at a time, paged by swiping on the panel, the
// player's own rank below it and a glow of rings and sparkles over the screen's pictures, under its
// texts. Created once and never removed, so the page and the rank line carry over from one visit
// to the next.
#include <algorithm>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

#include "engine/Engine.h"
#include "engine/core/Console.h"
#include "engine/core/Utf8.h"
#include "engine/particles/Particles.h"
#include "model/Calendar.h"
#include "model/Translations.h"
#include "model/Utility.h"
#include "net/RankingRequests.h"
#include "scenes/HomeButton.h"
#include "scenes/RankingBoardGlow.h"
#include "scenes/RankingBoardRows.h"
#include "scenes/SceneTable.h"
#include "scenes/Screen.h"

namespace quindle {
namespace {

using board::Columns;
using board::TableGeometry;

const eng::Color kHeaderInk = eng::Color::rgb(74, 44, 16);
const eng::Color kRankRed = eng::Color::rgb(255, 0, 0);
// A rank is a short number; a longer body is cut (on a character boundary) so a hostile answer
// can't stall every frame measuring and drawing a megabyte of text.
constexpr size_t kMaxRankBytes = 256;

class RankingBoard final : public Screen {
public:
    explicit RankingBoard(Model& model) : Screen(model) {}

public:
    nlohmann::json state() const override {
        return {{"first_row", firstRow_},     {"last_row", lastRow_},         {"row_count", rowCount_},
                {"total_score", totalScore_}, {"select_level", selectLevel_}, {"isFocus", isFocus_}};
    }

private:
    void create() override;
    void show(eng::Phase phase) override;
    void hide(eng::Phase phase) override;

    void buildHeader(eng::Group& icons, eng::Group& headings);
    static void fitHeading(eng::Text& t, float room);
    void list_ranking_data();
    bool touch_rank_menu(const eng::TouchEvent& e);
    // The next ten rows (a swipe up, the Down key) or the ten before (a swipe down, Up).
    void page(bool forward);
    void uploadTotalScore();
    void requestRanking();
    void requestRank();
    void requestPlayers();
    void showFingerHint();
    void showServerLines(bool reached);
    std::string rankLine() const {
        return translations("Your Global Ranking", lang()) + " " + model().playerRankPosition;
    }
    int storedCount() const { return static_cast<int>(model().rankingData.size()); }
    // Answers may come after the board was left, or (quitting) after it is gone.
    template <class F>
    eng::HttpCallback guarded(F f) {
        return [life = std::weak_ptr<char>(alive_), f = std::move(f)](const eng::HttpResult& r) {
            if (life.expired()) return;
            f(r);
        };
    }

    std::shared_ptr<char> alive_ = std::make_shared<char>(0);
    TableGeometry geo_;
    int firstRow_ = 1, lastRow_ = 10, rowCount_ = 0;
    long long totalScore_ = 0, selectLevel_ = 1;
    bool isFocus_ = false;
    float y1_ = 0;
    std::optional<float> y2_;
    bool takesTouches_ = false;
    bool onScreen_ = false;  // from the start of a visit until the board begins to be left
    // The number of players has answered in this visit: a rank that comes after it rewrites the
    // rank line itself, so the line ends with the latest rank whatever the order of the answers.
    bool playersAnswered_ = false;

    eng::Image* panel_ = nullptr;
    eng::Text* rankText_ = nullptr;
    eng::Text* noServer_ = nullptr;
    eng::Text* keptDate_ = nullptr;
    eng::Group* rows_ = nullptr;      // the rows' pictures, under the glow
    eng::Group* rowTexts_ = nullptr;  // the rows' texts, over it
    eng::Group* hintLayer_ = nullptr;

    std::unique_ptr<eng::ParticleSystem> effect_;
    eng::TaskId effectFrame_ = 0;
    eng::TaskId hintTween_ = 0;
};

void RankingBoard::create() {
    const float w = float(model().width), h = float(model().height);
    const std::string& font = model().fontBold;
    geo_.panelX = w / 2;
    geo_.panelY = h / 2;

    auto* bg = view().add<eng::Image>("images/water.png", w, h);
    bg->setPosition(w / 2, h / 2);

    panel_ = view().add<eng::Image>("images/bg_rank.png", TableGeometry::kPanelW, TableGeometry::kPanelH);
    panel_->name = "rank_bg";
    panel_->setPosition(geo_.panelX, geo_.panelY);
    panel_->setTouchHandler([this](const eng::TouchEvent& e) { return touch_rank_menu(e); });
    for (eng::Key key : {eng::Key::Down, eng::Key::Up})
        engine().stage().bindKey(*panel_, key, [this, key] {
            if (takesTouches_) page(key == eng::Key::Down);
        });
    takesTouches_ = true;

    // Bar and home button fit under the panel even on the shortest area (480).
    const float barY = geo_.panelY + TableGeometry::kPanelH / 2 + 2 + 23;
    auto* bar = view().add<eng::Image>("images/rank_bar.png", w, 46);
    bar->setPosition(w / 2, barY);
    auto* earth = view().add<eng::Image>("images/earth_img.png", 40, 40);
    earth->setPosition(24, barY);

    rows_ = view().add<eng::Group>();
    rows_->name = "rows";
    auto* headerIcons = view().add<eng::Group>();
    // The glow lies over the whole screen's pictures and under every text, which its added light
    // would otherwise wash out.
    auto* glow = view().add<eng::Group>();
    glow->name = "effect";
    effect_ = std::make_unique<eng::ParticleSystem>(engine().random(), nullptr);
    const eng::ContentArea& area = engine().area();
    effect_->setScreenBounds(area.screenLeft(), area.screenTop(), area.screenRight(), area.screenBottom());
    glow->add<eng::ParticleLayer>(effect_.get());

    buildHeader(*headerIcons, *view().add<eng::Group>());
    rowTexts_ = view().add<eng::Group>();
    rowTexts_->name = "row_texts";
    rankText_ = view().add<eng::Text>(rankLine(), font, 14, kRankRed);
    rankText_->name = "RankText";
    rankText_->setPosition(w / 2, barY);
    // Over the water above the panel, shown while the server can't be reached.
    noServer_ = view().add<eng::Text>(translations("no_server", lang()), font, 14, eng::Color::rgb(255, 255, 255));
    noServer_->name = "no_server";
    noServer_->outlineWidth = 1.5f;
    noServer_->outline = eng::Color::rgb(120, 0, 0);
    noServer_->setPosition(w / 2, geo_.panelY - TableGeometry::kPanelH / 2 - 14);
    fitWidth(noServer_, w - 16);
    noServer_->visible = false;
    // Under it, when the rows are the list kept from an earlier answer: the day that list came.
    keptDate_ = view().add<eng::Text>("", font, 12, eng::Color::rgb(255, 255, 255));
    keptDate_->name = "kept_list";
    keptDate_->outlineWidth = 1.5f;
    keptDate_->outline = eng::Color::rgb(20, 40, 90);
    keptDate_->setPosition(w / 2, geo_.panelY - TableGeometry::kPanelH / 2 - 12);
    keptDate_->visible = false;

    // The board stays: it keeps its page and rank line for the next visit.
    addHomeButton(view(), engine().stage(), "home", 60, w - 34, h - 31,
                  [this] { switchTo("scr_main", eng::Effect::SlideLeft, 100, Keep::Yes); });

    hintLayer_ = view().add<eng::Group>();
    hintLayer_->name = "hint";
}

void RankingBoard::buildHeader(eng::Group& icons, eng::Group& headings) {
    const std::string& font = model().fontBold;
    const std::string& lang = this->lang();
    const float y = geo_.panelY + TableGeometry::kHeaderY;
    const float x0 = geo_.panelX;
    auto* rankIcon = icons.add<eng::Image>("images/rank_icon.png", 30, 20);
    rankIcon->setPosition(x0 + Columns::kRank, y);
    auto* countryIcon = icons.add<eng::Image>("images/country_icon.png", 20, 20);
    countryIcon->setPosition(x0 + Columns::kCountry, y);
    struct Heading {
        const char* key;
        float x;
    };
    const Heading row[] = {{"Player", Columns::kPlayer},
                           {"Gender", Columns::kGender},
                           {"Age", Columns::kAge},
                           {"Total Score", Columns::kScore}};
    // Each heading stays between the midpoints to its neighbours' centres (the flag's edge on the
    // left, the panel's rim on the right), so a long word ("Geschlecht") never runs into the next.
    for (size_t i = 0; i < std::size(row); ++i) {
        auto* t = headings.add<eng::Text>(translations(row[i].key, lang), font, 12, kHeaderInk);
        t->name = std::string("heading_") + row[i].key;
        t->setPosition(x0 + row[i].x, y);
        const float left = i == 0 ? Columns::kCountry + 10 : (row[i - 1].x + row[i].x) / 2;
        const float right = i + 1 == std::size(row) ? TableGeometry::kPanelW / 2 - 14 : (row[i].x + row[i + 1].x) / 2;
        fitHeading(*t, 2 * std::min(row[i].x - left, right - row[i].x) - 3);
    }
}

// Narrower by squeezing the letters a little, and past that by a smaller size too, so a long
// heading keeps its letters' shapes.
void RankingBoard::fitHeading(eng::Text& t, float room) {
    if (t.width() <= room || t.width() <= 0) return;
    constexpr float kMostSqueeze = 0.75f;
    const float ratio = room / t.width();
    if (ratio >= kMostSqueeze) {
        t.xScale = ratio;
        return;
    }
    t.setScale(ratio / kMostSqueeze);
    t.xScale *= kMostSqueeze;
}

void RankingBoard::show(eng::Phase phase) {
    if (phase == eng::Phase::Will) {
        onScreen_ = true;
        uploadTotalScore();
        return;
    }
    if (!effect_->hasEmitter(board::kEffectEmitter)) board::setUpEffect(*effect_, geo_.panelX, geo_.panelY);
    else
        effect_->start(board::kEffectEmitter);
    engine().scheduler().cancel(effectFrame_);
    effectFrame_ = tasks().hold(engine().scheduler().onFrame([this](double dtMs) { effect_->update(dtMs); }));

    requestRanking();
    rowCount_ = storedCount();
    list_ranking_data();
    playersAnswered_ = false;
    requestRank();
    requestPlayers();
    takesTouches_ = true;
    showFingerHint();
}

void RankingBoard::hide(eng::Phase phase) {
    if (phase == eng::Phase::Will) {
        // From here on answers change only what is stored; the next visit draws them.
        onScreen_ = false;
        return;
    }
    rows_->clear();
    rowTexts_->clear();
    engine().scheduler().cancel(hintTween_);
    hintTween_ = 0;
    hintLayer_->clear();
    effect_->stop(board::kEffectEmitter);
    // Clears the types and the emitter too; the next visit sets the effect up afresh.
    effect_->clear();
    engine().scheduler().cancel(effectFrame_);
    effectFrame_ = 0;
    takesTouches_ = false;
    if (isFocus_) {
        if (engine().stage().focus() == panel_) engine().stage().setFocus(nullptr);
        isFocus_ = false;
    }
}

void RankingBoard::list_ranking_data() {
    rows_->clear();
    rowTexts_->clear();
    const RankingRows& list = model().rankingData;
    const int count = storedCount();
    eng::debugLine("#myApp.ranking_data: " + std::to_string(count));
    if (count == 0) return;
    const bool medals = firstRow_ == 1;
    int slot = 1;
    for (int number = std::max(firstRow_, 1); number <= lastRow_ && number <= count && slot <= 10; ++number, ++slot)
        board::drawRow({*rows_, *rowTexts_}, geo_, list[static_cast<size_t>(number - 1)], number, slot, medals,
                       model().fontBold, lang());
}

bool RankingBoard::touch_rank_menu(const eng::TouchEvent& e) {
    if (!takesTouches_) return true;
    switch (e.phase) {
        case eng::TouchPhase::Began:
            engine().stage().setFocus(panel_);
            isFocus_ = true;
            y1_ = e.y;
            y2_.reset();
            break;
        case eng::TouchPhase::Moved:
            if (isFocus_) y2_ = e.y;
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled: {
            if (!isFocus_) break;  // began elsewhere
            engine().stage().setFocus(nullptr);
            isFocus_ = false;
            if (!y2_ || e.phase == eng::TouchPhase::Cancelled) break;  // a tap pages nothing
            page(*y2_ < y1_);
            break;
        }
    }
    return true;
}

void RankingBoard::page(bool forward) {
    if (forward) {
        if (lastRow_ < rowCount_) {
            firstRow_ = lastRow_ + 1;
            lastRow_ = lastRow_ + 10 < rowCount_ ? lastRow_ + 10 : rowCount_;
        }
    } else if (firstRow_ != 1) {
        const int tmp = firstRow_ - 10;
        eng::debugLine("tmp: " + std::to_string(tmp));
        firstRow_ = tmp > 0 ? tmp : 1;
        lastRow_ = firstRow_ + 9;
    }
    list_ranking_data();
}

void RankingBoard::uploadTotalScore() {
    const LevelTotal t = totalOfLevels(model().levels);
    totalScore_ = t.total;
    selectLevel_ = t.reached;
    eng::debugLine(" total score : " + std::to_string(t.total));
    const std::string url = net::totalScoreUrl(model().serverUrl, t.total, t.reached, model().playerInfo.playerId);
    net::send(url, [url](const eng::HttpResult& r) {
        if (r.ok) eng::debugLine("saved!");
        else
            net::reportNoAnswer(url, r);
    });
}

void RankingBoard::requestRanking() {
    const std::string url = net::rankingAllUrl(model().serverUrl);
    net::send(url, guarded([this, url](const eng::HttpResult& r) {
                  if (!r.ok) {
                      net::reportNoAnswer(url, r);
                      // The player hears why the list is not new; the last one stays below, dated.
                      showServerLines(false);
                      return;
                  }
                  showServerLines(true);
                  std::optional<RankingRows> list = net::parseRankingList(r.body);
                  if (!list) {
                      eng::consoleLine("ranking list: the answer is not a JSON array, the list is kept");
                      return;
                  }
                  model().rankingData = std::move(*list);
                  keepRankingList(rankingRowsJson(model().rankingData), model().wallNowMs());
                  rowCount_ = storedCount();
                  eng::debugLine("total player: " + std::to_string(rowCount_));
                  eng::debugLine("total player: " + std::to_string(rowCount_));
                  if (onScreen_) list_ranking_data();
              }));
}

void RankingBoard::requestRank() {
    const std::string url = net::rankUrl(model().serverUrl, model().playerInfo.playerId);
    net::send(url, guarded([this, url](const eng::HttpResult& r) {
                  if (!r.ok) {
                      net::reportNoAnswer(url, r);
                      return;
                  }
                  // Shown as it came, but a broken byte must not break the text or the logs, nor a huge
                  // body the frame rate.
                  std::string rank = eng::validUtf8(r.body.substr(0, kMaxRankBytes + 4));
                  if (rank.size() > kMaxRankBytes) rank = eng::cutUtf8Bytes(rank, kMaxRankBytes);
                  eng::debugLine(" Player rank : " + rank);
                  model().playerRankPosition = std::move(rank);
                  if (onScreen_ && playersAnswered_) rankText_->setText(rankLine());
              }));
}

void RankingBoard::requestPlayers() {
    const std::string url = net::playersUrl(model().serverUrl);
    net::send(url, guarded([this, url](const eng::HttpResult& r) {
                  if (!r.ok) {
                      net::reportNoAnswer(url, r);
                      return;
                  }
                  if (!onScreen_) return;
                  playersAnswered_ = true;
                  rankText_->setText(rankLine());
              }));
}

void RankingBoard::showServerLines(bool reached) {
    const float w = float(model().width), top = geo_.panelY - TableGeometry::kPanelH / 2;
    noServer_->visible = !reached;
    const std::optional<int64_t> kept = reached || model().rankingData.empty() ? std::nullopt : rankingListTime();
    keptDate_->visible = kept.has_value();
    noServer_->y = kept ? top - 30 : top - 14;
    if (!kept) return;
    std::string line = translations("kept_list", lang());
    if (size_t at = line.find("{date}"); at != std::string::npos) line.replace(at, 6, localDay(*kept));
    keptDate_->setScale(1);
    keptDate_->setText(line);
    fitWidth(keptDate_, w - 16);
}

void RankingBoard::showFingerHint() {
    const float w = float(model().width), h = float(model().height);
    hintLayer_->clear();
    auto* finger = hintLayer_->add<eng::Image>("images/finger_scrolling.png", 100, 100);
    finger->name = "finger_hint";
    finger->setPosition(w / 2 - 30, 90);
    engine().scheduler().cancel(hintTween_);
    hintTween_ = tasks().hold(engine().tween(finger, eng::TweenTo{std::nullopt, std::nullopt, h / 2}, 1500, 0,
                                             [finger] { finger->visible = false; }));
}

}  // namespace

std::unique_ptr<eng::Scene> newRankingBoard(Model& model) { return std::make_unique<RankingBoard>(model); }

}  // namespace quindle
