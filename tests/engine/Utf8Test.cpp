// The one UTF-8 decoder: which bytes make a character, and the cuts and repairs built on it.
#include <gtest/gtest.h>

#include "engine/core/Utf8.h"

namespace {

struct DecodeCase {
    const char* name;
    std::string bytes;
    char32_t code;
    size_t length;
    bool valid;
};

TEST(Utf8, DecodesWellFormedCharactersAndRefusesEveryOtherByteAlone) {
    const std::vector<DecodeCase> cases = {
        {"ascii", "A", U'A', 1, true},
        {"two bytes", "\xC3\xA9", U'\u00E9', 2, true},
        {"three bytes", "\xE6\x97\xA5", U'\u65E5', 3, true},
        {"four bytes", "\xF0\x9F\x98\x80", U'\U0001F600', 4, true},
        {"last code point", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
        {"stray continuation", "\x80", U'\uFFFD', 1, false},
        {"overlong two", "\xC0\x80", U'\uFFFD', 1, false},
        {"overlong three", "\xE0\x80\x80", U'\uFFFD', 1, false},
        {"surrogate", "\xED\xA0\x80", U'\uFFFD', 1, false},
        {"above U+10FFFF", "\xF4\x90\x80\x80", U'\uFFFD', 1, false},
        {"no such lead", "\xFF", U'\uFFFD', 1, false},
        {"cut short", "\xE6\x97", U'\uFFFD', 1, false},
        {"continuation missing",
         "\xE6"
         "A"
         "\xA5",
         U'\uFFFD', 1, false},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Utf8Char ch = eng::decodeUtf8(c.bytes, 0);
        EXPECT_EQ(ch.code, c.code);
        EXPECT_EQ(ch.length, c.length);
        EXPECT_EQ(ch.valid, c.valid);
        EXPECT_EQ(eng::isValidUtf8(c.bytes), c.valid && c.length == c.bytes.size());
    }
}

TEST(Utf8, CutsAndRepairsBetweenWholeCharacters) {
    const std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀: 1 + 2 + 3 + 4 bytes
    EXPECT_EQ(eng::utf8Boundaries(text), (std::vector<size_t>{0, 1, 3, 6, 10}));
    EXPECT_EQ(eng::utf8Boundaries(""), (std::vector<size_t>{0}));
    EXPECT_EQ(eng::cutUtf8(text, 2), "a\xC3\xA9");
    EXPECT_EQ(eng::cutUtf8(text, 9), text);
    EXPECT_EQ(eng::cutUtf8Bytes(text, 5), "a\xC3\xA9");
    EXPECT_EQ(eng::cutUtf8Bytes(text, 6), "a\xC3\xA9\xE6\x97\xA5");
    EXPECT_EQ(eng::cutUtf8Bytes(text, 0), "");
    // A broken byte is one character of its own, replaced by U+FFFD; whole characters stay.
    EXPECT_EQ(eng::validUtf8("a\x80"
                             "b\xE6\x97"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD\xEF\xBF\xBD");
    EXPECT_EQ(eng::validUtf8(text), text);
    EXPECT_EQ(eng::utf8Boundaries("\xE6\x97"
                                  "A"),
              (std::vector<size_t>{0, 1, 2, 3}));
}

TEST(Utf8, EscapesEveryControlCharacterAndNothingElse) {
    EXPECT_EQ(eng::escapeControls(std::string("a\x1B[1m\r\n\0\t\x7F"
                                              "b",
                                              11)),
              "a\\x1B[1m\\x0D\\x0A\\x00\\x09\\x7Fb");
    EXPECT_EQ(eng::escapeControls("\xC2\x9B"
                                  "2J \xC2\xA0\xC3\xA9 \xE6\x97\xA5"),
              "\\xC2\\x9B2J \xC2\xA0\xC3\xA9 \xE6\x97\xA5");
    EXPECT_EQ(eng::escapeControls("plain text, 12"), "plain text, 12");
}

}  // namespace
