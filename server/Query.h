// Decoding of request queries and of the values the app sends: percent-escapes,
// control characters and bounded decimal numbers. Every function here works on
// hostile input and reports failure instead of guessing.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace quindle::server {

// Decodes %XX escapes exactly once. A "+" stays a "+": the app's Base64 values
// carry raw "+" and a form-style decoder would turn them into spaces.
// Returns nothing for a truncated or non-hex escape.
std::optional<std::string> percentDecode(std::string_view in);

enum class QueryError { None, BadEscape, DuplicateKey, TooLong, TooManyParts };

struct ParsedQuery {
  std::map<std::string, std::string, std::less<>> values;
  QueryError error = QueryError::None;
};

// Splits "a=1&b=2" (without the "?"). Empty pairs are skipped, as the rank
// request starts with one ("?&playerid=..."). A pair without "=" has an empty
// value. A key given twice makes the query ambiguous and is refused, and so
// is a query of more parts, empty ones included, than any request has.
ParsedQuery parseQuery(std::string_view raw);

// True if the (valid UTF-8) text holds a C0/C1 control character or DEL.
bool hasControlCharacters(std::string_view s);

// Plain decimal digits only (no sign, no spaces), within [lo, hi].
std::optional<int64_t> parseBoundedInt(std::string_view s, int64_t lo, int64_t hi);

// One or more ASCII letters and digits: the only form an id can take.
bool isToken(std::string_view s, size_t maxLength);

}  // namespace quindle::server
