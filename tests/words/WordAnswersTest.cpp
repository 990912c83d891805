// Checking a typed word: the two words lined up letter by letter, so that a letter left out, put
// in or read as another marks only itself, and the letters missed that go into the stats.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include "engine/core/Utf8.h"
#include "model/WordAnswers.h"
#include "model/WordTexts.h"

namespace {

// The pairs as two rows, "." for a gap.
std::pair<std::string, std::string> rows(const std::vector<quindle::LetterPair>& pairs) {
    std::string right, typed;
    for (const auto& p : pairs) right += p.right ? p.right : '.', typed += p.typed ? p.typed : '.';
    return {right, typed};
}

TEST(WordCheck, LinesTheTypedWordUpWithTheRightOne) {
    struct Case {
        const char *word, *typed, *rightRow, *typedRow, *missed;
    } cases[] = {
        {"cat", "cat", "cat", "cat", ""},
        {"letter", "leter", "letter", "le.ter", "t"},  // one of a double letter missed
        {"moon", "noon", "moon", "noon", "m"},         // one letter read as another
        {"sam", "sama", "sam.", "sama", ""},           // a letter put in: nothing of the word missed
        {"emma", "", "emma", "....", "emma"},          // skipped
        {"cats", "cat", "cats", "cat.", "s"},          // the last letter left out
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word + std::string(" / ") + c.typed);
        const auto pairs = quindle::lineUp(c.word, c.typed);
        const auto [right, typed] = rows(pairs);
        EXPECT_EQ(right, c.rightRow);
        EXPECT_EQ(typed, c.typedRow);
        EXPECT_EQ(quindle::missedLetters(pairs), c.missed);
    }
}

TEST(WordCheck, TheAnswerIsTakenInLowerCaseWithoutSpaces) {
    EXPECT_EQ(quindle::normalizedAnswer(" Ca T\t"), "cat");
    EXPECT_EQ(quindle::normalizedAnswer("ÄB"),
              "\xc3\x84"
              "b");  // other letters kept, and so never right
}

// Every text of the screen in all twelve languages, each character in one of the shipped fonts,
// and another language falling back as the interface texts do.
TEST(WordTexts, EveryKeyInTwelveLanguagesAndEveryCharacterInTheFonts) {
    ASSERT_EQ(TTF_Init(), 0);
    TTF_Font* bold = TTF_OpenFont(QUINDLE_ASSETS "/fonts/bold.ttf", 20);
    TTF_Font* cjk = TTF_OpenFont(QUINDLE_ASSETS "/fonts/cjk.ttf", 20);
    ASSERT_TRUE(bold && cjk);
    EXPECT_EQ(quindle::wordTextLanguages().size(), 12u);
    for (const std::string& key : quindle::wordTextKeys())
        for (const std::string& lang : quindle::wordTextLanguages()) {
            const std::string text = quindle::wordText(key, lang);
            EXPECT_FALSE(text.empty()) << key << " " << lang;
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
    EXPECT_EQ(quindle::wordText("replay", "zh-TW"), quindle::wordText("replay", "zh-Hant"));
    EXPECT_EQ(quindle::wordText("replay", "de-AT"), "Nochmal");
    EXPECT_EQ(quindle::wordText("replay", "xx"), "Replay");
    EXPECT_EQ(quindle::wordText("no such key", "en"), "");
}

}  // namespace
