// The text table: the lookups the screens make, the fallbacks that keep every label filled, and
// that every character of every text can be drawn with the fonts the app ships.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "app/translations.h"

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
        // No entry, or an empty text: English rather than a bare label.
        {"Level", "de", "Level"},
        {"Tap screen to finish text input.", "ja", "Tap screen to finish text input."},
        {"highscore", "fr", "High Score"},
        {"Your Global Ranking", "ko", "Your Global Ranking:"},
        {"Player", "it", "Player"},
        {"Player", "es", "Jugador"},
        {"no such key", "en", "no such key"},
    };
    for (const Case& c : cases) EXPECT_EQ(translations(c.key, c.lang), c.want) << c.key << " / " << c.lang;

    for (const char* lang : {"zh-Hant", "zh-Hans"}) EXPECT_EQ(translations("Player", lang), translations("Name", lang));
    for (const char* lang : {"en", "zh-Hant", "zh-Hans"}) {
        std::string t = translations("Your Global Ranking", lang);
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t.back(), ':') << lang;
    }
}

TEST(Translations, TheTableHoldsEveryKeyInTheThreeMainLanguagesAndRealTextsElsewhere) {
    const auto& table = quindle::translationTable();
    EXPECT_EQ(table.size(), 27u);
    for (const auto& [key, byLang] : table) {
        for (const char* lang : {"en", "zh-Hant", "zh-Hans"}) {
            auto it = byLang.find(lang);
            ASSERT_NE(it, byLang.end()) << key << " " << lang;
            EXPECT_FALSE(it->second.empty()) << key << " " << lang;
        }
        for (const auto& [lang, text] : byLang) EXPECT_EQ(text.find("??"), std::string::npos) << key << " " << lang;
    }
    EXPECT_EQ(table.at("Age").size(), 12u);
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
                unsigned char c = text[i];
                int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
                uint32_t cp = n == 1 ? c : c & (0x7f >> n);
                for (int k = 1; k < n; ++k) cp = cp << 6 | (uint8_t(text[i + k]) & 0x3f);
                i += n;
                EXPECT_TRUE(TTF_GlyphIsProvided32(bold, cp) || TTF_GlyphIsProvided32(cjk, cp))
                    << key << " / " << lang << ": U+" << std::hex << cp;
            }
        }
    TTF_CloseFont(bold);
    TTF_CloseFont(cjk);
    TTF_Quit();
}

}  // namespace
