// The text tables: the lookups the screens make, the fallbacks that keep every label filled, every
// text in all twelve languages, and every character of every text in the fonts the app ships.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <tuple>

#include "engine/core/Utf8.h"
#include "model/DataTexts.h"
#include "model/ProgressTexts.h"
#include "model/Signs.h"
#include "model/Translations.h"
#include "model/WordTexts.h"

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
        {"Level", "de", "Stufe"},
        {"Saved !", "de", "Gespeichert!"},
        {"Saved !", "en", "Saved !"},
        {"Okay", "zh-Hant", "好"},
        {"review", "de", "Wiederholen"},
        {"review", "zh-Hans-SG", "复习"},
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

TEST(Translations, EveryKeyHasAllTwelveLanguagesAndNoTextIsEmpty) {
    const auto& table = quindle::translationTable();
    // The interface's 27, "Not saved", "Saved !", "Okay", the card's two hands, the board's
    // "no_server" and "kept_list", the desktop's prompt and its "no camera", the progress screen's
    // 11, practice's three choices and the card's six "Same handshape as" lines.
    EXPECT_EQ(table.size(), 56u);
    for (const auto& [key, byLang] : table) {
        // No entry is left out or empty, so no screen mixes English into another language.
        EXPECT_EQ(byLang.size(), 12u) << key;
        for (const auto& [lang, text] : byLang) {
            EXPECT_FALSE(text.empty()) << key << " " << lang;
            EXPECT_EQ(text.find("??"), std::string::npos) << key << " " << lang;
        }
    }
}

TEST(Translations, EverySignHasItsTellInEachLanguage) {
    const std::vector<std::string> ids = quindle::signTellIds();
    EXPECT_EQ(ids, quindle::allSigns());
    for (const std::string& id : ids)
        for (const char* lang : quindle::kLanguageCodes) {
            const std::string tell = quindle::signTell(id, lang);
            EXPECT_FALSE(tell.empty()) << id << " " << lang;
            // Written for the language, not English passed through.
            if (std::string(lang) != "en") {
                EXPECT_NE(tell, quindle::signTell(id, "en")) << id << " " << lang;
            }
        }
    EXPECT_EQ(quindle::signTell("n", "de-AT"), "Zwei Finger über dem Daumen");
    EXPECT_EQ(quindle::signTell("nope", "de"), "");
}

// A character neither shipped font holds would show as an empty box.
TEST(Translations, EveryCharacterIsInTheShippedFonts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont(QUINDLE_ASSETS "/fonts/bold.ttf", 20);
    TTF_Font* cjk = TTF_OpenFont(QUINDLE_ASSETS "/fonts/cjk.ttf", 20);
    ASSERT_TRUE(bold && cjk);
    std::vector<std::tuple<std::string, std::string, std::string>> texts;  // key, language, text
    for (const auto& [key, byLang] : quindle::translationTable())
        for (const auto& [lang, text] : byLang) texts.emplace_back(key, lang, text);
    for (const std::string& id : quindle::signTellIds())
        for (const char* lang : quindle::kLanguageCodes)
            texts.emplace_back("tell " + id, lang, quindle::signTell(id, lang));
    for (const std::string& key : quindle::wordTextKeys())
        for (const char* lang : quindle::kLanguageCodes)
            texts.emplace_back("word " + key, lang, quindle::wordText(key, lang));
    // The board's country names, a line a country: its code and twelve names.
    std::ifstream countries(QUINDLE_ASSETS "/country/names.txt");
    size_t named = 0;
    for (std::string line; std::getline(countries, line);) {
        if (line.empty() || line[0] == '#') continue;
        ++named;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 12) << line;
        std::stringstream fields(line);
        for (std::string name; std::getline(fields, name, '\t');)
            texts.emplace_back("country " + line.substr(0, 2), "", name);
    }
    EXPECT_GE(named, 249u) << "every ISO 3166-1 country";
    for (const auto& [key, lang, text] : texts) {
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

// The texts about the player's own data: every key in the twelve languages, each character in
// the shipped fonts, another language falling back as the interface texts do.
TEST(DataTexts, EveryKeyInTwelveLanguagesAndEveryCharacterInTheFonts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont(QUINDLE_ASSETS "/fonts/bold.ttf", 20);
    TTF_Font* cjk = TTF_OpenFont(QUINDLE_ASSETS "/fonts/cjk.ttf", 20);
    ASSERT_TRUE(bold && cjk);
    EXPECT_FALSE(quindle::dataTextKeys().empty());
    for (const std::string& key : quindle::dataTextKeys())
        for (const char* lang : quindle::kLanguageCodes) {
            const std::string text = quindle::dataText(key, lang);
            EXPECT_FALSE(text.empty()) << key << " " << lang;
            if (std::string(lang) != "en") {
                EXPECT_NE(text, quindle::dataText(key, "en")) << key << " " << lang;
            }
            for (size_t i = 0; i < text.size();) {
                const eng::Utf8Char ch = eng::decodeUtf8(text, i);
                i += ch.length;
                EXPECT_TRUE(ch.valid) << key << " / " << lang;
                EXPECT_TRUE(TTF_GlyphIsProvided32(bold, ch.code) || TTF_GlyphIsProvided32(cjk, ch.code))
                    << key << " / " << lang << ": U+" << std::hex << uint32_t(ch.code);
            }
        }
    TTF_CloseFont(bold);
    TTF_CloseFont(cjk);
    TTF_Quit();
    EXPECT_EQ(quindle::dataText("age_range", "de-AT"), "Alter: eine Zahl von 0 bis 130");
    EXPECT_EQ(quindle::dataText("age_range", "zh-TW"), quindle::dataText("age_range", "zh-Hant"));
    EXPECT_EQ(quindle::dataText("age_range", "xx"), "Age: a number from 0 to 130");
    EXPECT_EQ(quindle::dataText("no such key", "en"), "");
}

}  // namespace
