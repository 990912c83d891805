// Addresses of the shared services a server may use instead of its embedded
// ones: reading a redis:// URL, and cutting passwords out of URLs before they
// reach a log line or an error text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quindle::server {

// redis://[[USER]:PASSWORD@]HOST[:PORT][/DB]; HOST may be [IPv6]. The user
// and password are percent-decoded.
struct RedisAddress {
  std::string host;
  uint16_t port = 6379;
  std::string user;
  std::string password;
  int db = 0;
};
std::optional<RedisAddress> parseRedisUrl(std::string_view url);

// True for the postgresql:// or postgres:// URLs that --store takes.
bool isPostgresUrl(std::string_view url);

// The URL with any password (in its user part, or a password= parameter of a
// URL or connection string) replaced by "***".
std::string withoutPassword(std::string_view url);

}  // namespace quindle::server
