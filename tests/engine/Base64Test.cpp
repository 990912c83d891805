// The one Base64 coder: RFC 4648's vectors both ways, and every other spelling refused.
#include <gtest/gtest.h>

#include "engine/core/Base64.h"

namespace {

TEST(Base64, EncodesTheStandardVectorsAndDecodesThemBack) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff", "+/8="},
        {"年", "5bm0"},
        {"Zoë>~?", "Wm/Dqz5+Pw=="},
        {std::string("\0\x01\x80\xff", 4), "AAGA/w=="},
    };
    for (const auto& [bytes, text] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(eng::base64Encode(bytes), text);
        EXPECT_EQ(eng::base64Decode(text), bytes);
    }
    // Every byte value, at every place in a group of three.
    std::string all;
    for (int i = 0; i < 256 * 3 + 1; ++i) all.push_back(static_cast<char>(i % 256));
    for (size_t n = 0; n <= all.size(); n += 97) {
        EXPECT_EQ(eng::base64Decode(eng::base64Encode(all.substr(0, n))), all.substr(0, n)) << n;
    }
}

TEST(Base64, RefusesEveryFormButTheOneItWrites) {
    const std::pair<std::string, const char*> cases[] = {
        {"Zg", "padding missing"},
        {"Zm9", "length not a multiple of four"},
        {"Zg=", "short padding"},
        {"Z===", "three padding letters"},
        {"====", "padding alone"},
        {"Zg==Zg==", "padding inside"},
        {"Zm=v", "data after padding"},
        {"Zh==", "unused bits set after one byte"},
        {"Zm9=", "unused bits set after two bytes"},
        {"Zm9v\n", "a line end"},
        {"Zm 9", "a space"},
        {"Zm9-", "the URL alphabet's minus"},
        {"Zm9_", "the URL alphabet's underline"},
        {"Zm9\xc3", "a byte above ASCII"},
        {std::string("Zm9\0", 4), "a NUL"},
    };
    for (const auto& [text, why] : cases) {
        EXPECT_EQ(eng::base64Decode(text), std::nullopt) << why;
    }
}

}  // namespace
