// The text table: the lookups the screens make, the fallbacks that keep every label filled, and
// that every character of every text can be drawn with the fonts the app ships.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "core/Utf8.h"
#include "model/translations.h"

namespace {

using quindle::translations;

TEST(Translations, LooksUpByKeyAndLanguageAndFallsBackToEnglish) {
    struct Case {
        const char *key, *lang, *want;
    } cases[] = {
        {"Total Score", "en", "Score"},
        {"score", "en", "Score"},
        {"Age", "zh-Hant", "年齡"},
        {"Age", "zh-Hans", "年龄"},
        {"Gender", "fr", "Sexe"},
        {"Player Ranking", "en", "Gobal Player Ranking"},
        // A region the table lacks: the language alone, then English.
        {"Age", "zh-Hant-TW", "年齡"},
        {"Age", "pt-BR", "Idade"},
        {"Age", "pt_BR", "Idade"},
        {"Age", "sv", "Age"},
        {"Age", "", "Age"},
        // Chinese without its script: the script its region writes.
        {"Age", "zh-TW", "年齡"},
        {"Age", "zh-HK", "年齡"},
        {"Age", "zh_MO", "年齡"},
        {"Age", "zh-CN", "年龄"},
        {"Age", "zh-SG", "年龄"},
        {"Age", "zh", "年龄"},
        {"Age", "zh-Hans-TW", "年龄"},
        // No entry: English rather than a bare label.
        {"Level", "de", "Level"},
        {"Tap screen to finish text input.", "ja", "Tap screen to finish text input."},
        // The texts the nine other languages once left empty.
        {"highscore", "fr", "Meilleur score"},
        {"Your Global Ranking", "ko", "나의 세계 순위:"},
        {"Player", "it", "Giocatore"},
        {"Total Score", "de", "Punkte"},
        {"Player", "es", "Jugador"},
        {"no such key", "en", "no such key"},
    };
    for (const Case& c : cases) EXPECT_EQ(translations(c.key, c.lang), c.want) << c.key << " / " << c.lang;

    for (const char* lang : {"zh-Hant", "zh-Hans"}) EXPECT_EQ(translations("Player", lang), translations("Name", lang));
    for (const auto& [lang, t] : quindle::translationTable().at("Your Global Ranking")) {
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), ':') << lang;
    }
}

TEST(Translations, EveryKeyHasItsThreeMainLanguagesAndNoTextIsEmpty) {
    const auto& table = quindle::translationTable();
    // The interface's 27, "Not saved", the card's two hands, the board's "no_server", the desktop's prompt.
    EXPECT_EQ(table.size(), 32u);
    for (const auto& [key, byLang] : table) {
        for (const char* lang : {"en", "zh-Hant", "zh-Hans"}) EXPECT_TRUE(byLang.count(lang)) << key << " " << lang;
        // Only the two keys with three languages lack the other nine; no entry is left empty,
        // so no screen mixes English into another language.
        const bool three = key == "Level" || key == "Tap screen to finish text input.";
        EXPECT_EQ(byLang.size(), three ? 3u : 12u) << key;
        for (const auto& [lang, text] : byLang) {
            EXPECT_FALSE(text.empty()) << key << " " << lang;
            EXPECT_EQ(text.find("??"), std::string::npos) << key << " " << lang;
        }
    }
}

// A character neither shipped font holds would show as an empty box.
TEST(Translations, EveryCharacterIsInTheShippedFonts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont(QUINDLE_ASSETS "/fonts/bold.ttf", 20);
    TTF_Font* cjk = TTF_OpenFont(QUINDLE_ASSETS "/fonts/cjk.ttf", 20);
    ASSERT_TRUE(bold && cjk);
    for (const auto& [key, byLang] : quindle::translationTable())
        for (const auto& [lang, text] : byLang) {
            for (size_t i = 0; i < text.size();) {
                const eng::Utf8Char ch = eng::decodeUtf8(text, i);
                const uint32_t cp = ch.code;
                i += ch.length;
                EXPECT_TRUE(ch.valid) << key << " / " << lang << ": a broken byte at " << i;
                EXPECT_TRUE(TTF_GlyphIsProvided32(bold, cp) || TTF_GlyphIsProvided32(cjk, cp))
                    << key << " / " << lang << ": U+" << std::hex << cp;
            }
        }
    TTF_CloseFont(bold);
    TTF_CloseFont(cjk);
    TTF_Quit();
}

}  // namespace
