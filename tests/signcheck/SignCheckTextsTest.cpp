// The sign check's texts: every correction, with every finger it can name, and every label, in
// each of the twelve languages, filled in, not English where another language is asked, and
// drawable with the fonts the app ships.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "engine/core/Utf8.h"
#include "model/SignCheckTexts.h"

namespace {

using signcheck::Correction;
using signcheck::Finger;

const char* const kLanguages[] = {"en", "zh-Hant", "zh-Hans", "ko", "ja", "es", "fr", "de", "no", "it", "ru", "pt"};
const char* const kLabels[] = {"now_you_try", "more_signs",  "sign_this",        "hold_in_box",  "keep_holding",
                               "well_done",   "skip",        "getting_ready",    "cannot_watch", "round_done",
                               "play_again",  "cannot_look", "needs_live_camera"};

// Every correction the judge can give, each finger-naming kind with every finger.
std::vector<Correction> everyCorrection() {
    std::vector<Correction> out;
    for (int k = 0; k <= int(Correction::kLastKind); ++k)
        for (int f = 0; f < signcheck::kFingers; ++f) out.push_back({Correction::Kind(k), Finger(f)});
    return out;
}

std::vector<std::string> everyText(const std::string& lang) {
    std::vector<std::string> out;
    for (const Correction& c : everyCorrection()) out.push_back(quindle::correctionText(c, lang));
    for (const char* key : kLabels) out.push_back(quindle::signCheckText(key, lang));
    return out;
}

TEST(SignCheckTexts, EveryCorrectionAndLabelIsWrittenInEveryLanguage) {
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        const std::vector<std::string> texts = everyText(lang), english = everyText("en");
        for (size_t i = 0; i < texts.size(); ++i) {
            EXPECT_FALSE(texts[i].empty()) << i;
            EXPECT_EQ(texts[i].find('{'), std::string::npos) << texts[i];
            // Another language has its own words for all but the shortest labels.
            if (std::string(lang) != "en" && english[i].size() > 12) {
                EXPECT_NE(texts[i], english[i]);
            }
        }
    }
    // The source texts are the judge's own English.
    for (const Correction& c : everyCorrection())
        EXPECT_EQ(quindle::correctionText(c, "en"), signcheck::englishText(c));
    const Correction underRing{Correction::Kind::ThumbUnder, Finger::Ring};
    EXPECT_EQ(quindle::correctionText(underRing, "de"), "Steck deinen Daumen unter deinen Ringfinger.");
    EXPECT_EQ(quindle::correctionText({Correction::Kind::ThumbTouch, Finger::Pinky}, "ru"),
              "Коснись большим пальцем кончика мизинца.");
    EXPECT_EQ(quindle::correctionText({Correction::Kind::Straighten, Finger::Pinky}, "ko"), "새끼손가락을 쭉 펴요.");
    // Regions and unknown languages fall back as the interface texts do.
    EXPECT_EQ(quindle::correctionText(underRing, "zh-TW"), "把拇指塞到無名指下面。");
    EXPECT_EQ(quindle::correctionText(underRing, "zh-CN"), "把拇指塞到无名指下面。");
    EXPECT_EQ(quindle::correctionText(underRing, "pt-BR"), quindle::correctionText(underRing, "pt"));
    EXPECT_EQ(quindle::correctionText(underRing, "xx"), "Tuck your thumb under your ring finger.");
    EXPECT_EQ(quindle::signCheckText("no_such_key", "en"), "");
}

// A character neither shipped font holds would show as an empty box.
TEST(SignCheckTexts, EveryCharacterIsInTheShippedFonts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont(QUINDLE_ASSETS_DIR "/fonts/bold.ttf", 20);
    TTF_Font* cjk = TTF_OpenFont(QUINDLE_ASSETS_DIR "/fonts/cjk.ttf", 20);
    ASSERT_TRUE(bold && cjk);
    for (const char* lang : kLanguages)
        for (const std::string& text : everyText(lang))
            for (size_t i = 0; i < text.size();) {
                const eng::Utf8Char ch = eng::decodeUtf8(text, i);
                i += ch.length;
                EXPECT_TRUE(ch.valid) << text;
                EXPECT_TRUE(TTF_GlyphIsProvided32(bold, ch.code) || TTF_GlyphIsProvided32(cjk, ch.code))
                    << lang << ": U+" << std::hex << uint32_t(ch.code) << " in " << text;
            }
    TTF_CloseFont(bold);
    TTF_CloseFont(cjk);
    TTF_Quit();
}

}  // namespace
