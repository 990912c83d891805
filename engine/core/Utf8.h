// UTF-8 text one character (code point) at a time: the one decoder of the app, its engine and
// the ranking server, for code that cuts, filters, measures, checks or draws text. Only
// well-formed characters count as such (RFC 3629: no overlong forms, no surrogates, nothing above
// U+10FFFF); every other byte is a broken character of its own, so a walk always moves on.
#pragma once
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct Utf8Char {
    char32_t code;  // U+FFFD for a broken byte
    size_t length;  // bytes, 1 to 4
    bool valid;
};

// The character that starts at byte i (i < text.size()).
inline Utf8Char decodeUtf8(std::string_view text, size_t i) {
    assert(i < text.size() && "decodeUtf8: no character starts past the text's end");
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char c = byte(i);
    if (c < 0x80) return {c, 1, true};
    size_t n = 0;
    char32_t code = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // the allowed range of the second byte
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2, code = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3, code = c & 0x0F;
        if (c == 0xE0) lo = 0xA0;  // overlong
        if (c == 0xED) hi = 0x9F;  // surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4, code = c & 0x07;
        if (c == 0xF0) lo = 0x90;  // overlong
        if (c == 0xF4) hi = 0x8F;  // above U+10FFFF
    }
    const Utf8Char broken{U'\uFFFD', 1, false};
    if (n == 0 || i + n > text.size()) return broken;
    for (size_t k = 1; k < n; ++k) {
        const unsigned char cc = byte(i + k);
        if (k == 1 ? (cc < lo || cc > hi) : (cc < 0x80 || cc > 0xBF)) return broken;
        code = (code << 6) | (cc & 0x3F);
    }
    return {code, n, true};
}

// Bytes of the character that starts at byte i.
inline size_t utf8CharLength(std::string_view text, size_t i) { return decodeUtf8(text, i).length; }

// The byte offsets where the characters of the text begin, and the text's size last.
inline std::vector<size_t> utf8Boundaries(std::string_view text) {
    std::vector<size_t> out;
    for (size_t i = 0; i < text.size(); i += utf8CharLength(text, i)) out.push_back(i);
    out.push_back(text.size());
    return out;
}

inline bool isValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const Utf8Char ch = decodeUtf8(text, i);
        if (!ch.valid) return false;
        i += ch.length;
    }
    return true;
}

// The text with every broken byte replaced by U+FFFD, so outside text can be shown and logged
// whatever it holds.
inline std::string validUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const Utf8Char ch = decodeUtf8(text, i);
        if (ch.valid) out.append(text.substr(i, ch.length));
        else
            out += "\xEF\xBF\xBD";
        i += ch.length;
    }
    return out;
}

// The first `maxChars` characters of the text.
inline std::string cutUtf8(std::string_view text, size_t maxChars) {
    size_t i = 0;
    for (size_t chars = 0; i < text.size() && chars < maxChars; ++chars) i += utf8CharLength(text, i);
    return std::string(text.substr(0, i));
}

// At most `maxBytes` bytes of the text, never cutting a character in two.
inline std::string cutUtf8Bytes(std::string_view text, size_t maxBytes) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t n = utf8CharLength(text, i);
        if (i + n > maxBytes) break;
        i += n;
    }
    return std::string(text.substr(0, i));
}

// The text with every control character written out as \xNN: the C0 bytes (NUL, ESC, CR, LF, ...),
// DEL and the C1 controls U+0080 to U+009F (bytes C2 80 to C2 9F). For a console or log line that
// holds outside text: the line stays one line and can't move a terminal's cursor.
inline std::string escapeControls(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char c) {
        out += "\\x";
        out += kHex[c >> 4];
        out += kHex[c & 15];
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
        if (c < 0x20 || c == 0x7F) {
            escape(c);
        } else if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            escape(c);
            escape(next);
            ++i;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace eng
