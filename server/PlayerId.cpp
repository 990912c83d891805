// Player ids from getrandom(2).
#include "server/PlayerId.h"

#include <sys/random.h>

#include <cerrno>
#include <stdexcept>

namespace quindle::server {

std::string PlayerId::text() const {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(32);
  for (uint8_t b : bytes) {
    // The high half goes first, so byte 0xA7 is written "a7", the order parse() reads back.
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 15]);
  }
  return out;
}

std::optional<PlayerId> PlayerId::parse(std::string_view text) {
  if (text.size() != 32) return std::nullopt;
  PlayerId id;
  for (size_t i = 0; i < 32; ++i) {
    char c = text[i];
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f')
      v = c - 'a' + 10;
    else
      return std::nullopt;
    // An even index overwrites the byte with the high half and the odd one after it adds the low
    // half: "a7" gives 0xA0, then 0xA7.
    id.bytes[i / 2] = static_cast<uint8_t>(i % 2 == 0 ? v << 4 : id.bytes[i / 2] | v);
  }
  return id;
}

PlayerId PlayerId::generate() {
  PlayerId id;
  size_t got = 0;
  while (got < id.bytes.size()) {
    // A call may fill only part of the buffer or be interrupted by a signal, so the loop asks
    // again for just the bytes still lacking.
    ssize_t n = getrandom(id.bytes.data() + got, id.bytes.size() - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("getrandom failed");
    }
    got += static_cast<size_t>(n);
  }
  return id;
}

// substr stops at the end, so an id under six bytes appears whole.
std::string shortId(std::string_view id) { return std::string(id.substr(0, 6)) + "…"; }

}  // namespace quindle::server
