// Player ids: 128 bits from the kernel's secure random source, written as 32
// lower-case hex digits. The id is the player's only credential, so logs only
// ever show a short prefix of it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quindle::server {

struct PlayerId {
  std::array<uint8_t, 16> bytes{};

  bool operator==(const PlayerId&) const = default;
  std::string text() const;

  // Reads the written form; anything but 32 lower-case hex digits is no id.
  static std::optional<PlayerId> parse(std::string_view text);
  // Throws std::runtime_error when the random source fails: an id from a
  // weaker source would be guessable.
  static PlayerId generate();
};

struct PlayerIdHash {
  size_t operator()(const PlayerId& id) const noexcept {
    uint64_t a, b;
    std::memcpy(&a, id.bytes.data(), 8);
    std::memcpy(&b, id.bytes.data() + 8, 8);
    return std::hash<uint64_t>{}(a ^ (b * 0x9E3779B97F4A7C15ull));
  }
};

// The first characters of an id and an ellipsis, for logs.
std::string shortId(std::string_view id);

}  // namespace quindle::server
