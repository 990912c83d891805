// The settings' table: one row per option, read alike from the command line
// ("--name value", "--name=value") and from the config file ("name = value"
// lines, "#" comments). The help text is made from the same rows.
#include "server/Settings.h"

#include <arpa/inet.h>

#include <fstream>
#include <functional>
#include <vector>

#include "server/Query.h"
#include "server/ServiceUrl.h"

#ifndef QUINDLE_VERSION
#error "the build defines QUINDLE_VERSION"
#endif

namespace quindle::server {
namespace {

using Setter = std::function<bool(const std::string&, Settings&)>;

// Builds the server's settings from the command line and an optional config file. Each row of the
// table pairs an option's name and help with a setter, which checks the text, writes it into
// Settings and returns false for a bad value. parseCommandLine first collects the command line's
// values, then has readConfig apply the file, then runs the collected setters so that they win;
// checks across several settings come last. An error drops the partly filled Settings, so a setter
// may write before it refuses.
struct Option {
  const char* name;   // without "--"
  const char* value;  // what the help calls its value; nullptr for a switch
  const char* help;   // "\n" starts a continuation line
  Setter set;
};

// Splits "[::1]:8765" at "]:" into ::1 and 8765, and other values at their last colon. The host
// must be a numeric address: inet_pton resolves no names, so "localhost:8765" is refused. Host and
// port are stored together, after both have passed.
bool parseListen(const std::string& v, Settings& s) {
  std::string host, port;
  if (!v.empty() && v[0] == '[') {
    auto close = v.find("]:");
    if (close == std::string::npos) return false;
    host = v.substr(1, close - 1);
    port = v.substr(close + 2);
  } else {
    auto colon = v.rfind(':');
    if (colon == std::string::npos) return false;
    host = v.substr(0, colon);
    port = v.substr(colon + 1);
  }
  unsigned char buf[sizeof(in6_addr)];
  if (inet_pton(AF_INET, host.c_str(), buf) != 1 && inet_pton(AF_INET6, host.c_str(), buf) != 1) return false;
  auto p = parseBoundedInt(port, 0, 65535);
  if (!p) return false;
  s.host = host;
  s.port = static_cast<uint16_t>(*p);
  return true;
}

// Makes a setter that checks the range before it casts, so the bounds given in a row must fit the
// type of its field. The lambda copies the field pointer and the bounds, since it lives on in the
// table after this call has returned.
template <typename T>
Setter number(T Settings::*field, int64_t lo, int64_t hi) {
  return [=](const std::string& v, Settings& s) {
    auto n = parseBoundedInt(v, lo, hi);
    if (!n) return false;
    s.*field = static_cast<T>(*n);
    return true;
  };
}

Setter text(std::string Settings::*field) {
  return [=](const std::string& v, Settings& s) {
    s.*field = v;
    return !v.empty();
  };
}

// A switch: given alone on the command line, or as a yes/no value.
Setter flag(bool Settings::*field) {
  // parseCommandLine passes "true" for a switch given alone; the other spellings come from the
  // config file or from "--name=value". They are matched in lower case exactly, so "Yes" is
  // refused.
  return [=](const std::string& v, Settings& s) {
    if (v == "true" || v == "yes" || v == "on" || v == "1") s.*field = true;
    else if (v == "false" || v == "no" || v == "off" || v == "0")
      s.*field = false;
    else
      return false;
    return true;
  };
}

// Built on the first call and kept for the life of the process, so the pointers findOption hands
// out stay valid. The order of the rows is their order in the help text.
const std::vector<Option>& options() {
  static const std::vector<Option> table = {
      {"listen", "ADDR:PORT",
       "address to serve on (default 127.0.0.1:8765;\nIPv6 as [::1]:8765; port 0 picks a free one)", parseListen},
      {"db", "PATH", "SQLite database, created when missing\n(default quindle-ranking.sqlite)",
       text(&Settings::dbPath)},
      {"store", "URL|PATH", "the players: a postgresql:// URL, shared by many\nservers, or a SQLite database as --db",
       [](const std::string& v, Settings& s) {
         // A value that is no PostgreSQL URL lands in the field that --db sets, so of the two the
         // one applied later counts. s.store is filled by a URL alone, which is what the --ranks
         // check in parseCommandLine looks for.
         if (isPostgresUrl(v)) s.store = v;
         else
           s.dbPath = v;
         return !v.empty();
       }},
      {"store-connections", "N", "connections to PostgreSQL (default 8)", number(&Settings::storeConnections, 1, 1000)},
      {"store-timeout", "SECONDS",
       "the longest a call to PostgreSQL may take, and a\nwrite may wait for its turn (default 5); then 500",
       number(&Settings::storeTimeout, 1, 3600)},
      {"ranks", "URL",
       "the ranks in Redis (redis://[:PASSWORD@]HOST[:PORT][/DB])\ninstead of memory, shared by many servers; "
       "needs\n--store postgresql://...",
       [](const std::string& v, Settings& s) {
         s.ranks = v;
         // The parse serves as a check here; the setting keeps the URL as text, password included,
         // so it needs withoutPassword before it is shown.
         return parseRedisUrl(v).has_value();
       }},
      {"rebuild-ranks", nullptr,
       "rebuild the ranks in Redis from the store and exit\n(SIGHUP has a running server do it)",
       flag(&Settings::rebuildRanks)},
      {"top", "N", "rows in the ranking list (default 100)", number(&Settings::top, 1, kMaxTop)},
      {"base-path", "PATH", "path of the app's base address (default /)",
       [](const std::string& v, Settings& s) {
         s.basePath = v;
         // "/" alone meets both conditions, as its one character is first and last; "/quindle"
         // without the closing slash is refused.
         return !v.empty() && v.front() == '/' && v.back() == '/';
       }},
      {"iso-codes", "PATH", "ISO 3166-1 country names\n(default /usr/share/iso-codes/json/iso_3166-1.json)",
       text(&Settings::isoCodesPath)},
      {"sync", "full|normal",
       "sync every commit to disk (full, default), or only\nsurvive a crash of the process (normal)",
       [](const std::string& v, Settings& s) {
         if (v == "full") s.sync = SyncMode::Full;
         else if (v == "normal")
           s.sync = SyncMode::Normal;
         else
           return false;
         return true;
       }},
      {"threads", "N", "HTTP worker threads (default 4)", number(&Settings::threads, 1, 256)},
      {"max-connections", "N",
       "open connections in all (default 2048); a quarter of\nthem is kept for addresses that hold none",
       number(&Settings::maxConnections, 1, 1000000)},
      {"max-connections-per-ip", "N", "open connections per client address (default 32)",
       number(&Settings::maxConnectionsPerIp, 1, 1000000)},
      {"timeout", "SECONDS", "close a connection silent this long (default 10)",
       number(&Settings::connectionTimeout, 1, 3600)},
      {"head-timeout", "SECONDS", "time a client has for the whole head of a request,\nhowever it trickles (default 5)",
       number(&Settings::headTimeout, 1, 3600)},
      {"connection-memory", "BYTES", "the largest request head (default 16384)",
       number(&Settings::connectionMemory, 4096, 16 * 1024 * 1024)},
      {"trusted-proxy", "LIST",
       "reverse proxies whose X-Forwarded-For names the\nclient: addresses or networks, comma-separated\n"
       "(e.g. 127.0.0.1,10.0.0.0/8; default none)",
       [](const std::string& v, Settings& s) {
         auto proxies = TrustedProxies::parse(v);
         if (!proxies) return false;
         // Replaces the whole list: a --trusted-proxy on the command line drops the file's proxies
         // instead of adding to them.
         s.trustedProxies = std::move(*proxies);
         return true;
       }},
      {"register-burst", "N", "registrations one address may make at once (default 5)",
       number(&Settings::registerBurst, 1, 1000000)},
      {"register-per-minute", "N", "how fast that allowance refills (default 6)",
       number(&Settings::registerPerMinute, 0, 1000000)},
      {"address-write-burst", "N", "score and profile writes one address may make\nat once (default 300)",
       number(&Settings::addressWriteBurst, 1, 1000000)},
      {"address-writes-per-minute", "N", "how fast that allowance refills (default 600)",
       number(&Settings::addressWritesPerMinute, 0, 1000000)},
      {"write-burst", "N", "score and profile writes for one player at once\n(default 20)",
       number(&Settings::writeBurst, 1, 1000000)},
      {"writes-per-minute", "N", "how fast that allowance refills (default 20)",
       number(&Settings::writesPerMinute, 0, 1000000)},
      {"answers-per-second", "N",
       "the most right answers a second a child gives\n(default 6): a score beyond what play at that pace\n"
       "reaches is refused with 422; 0 accepts any score",
       number(&Settings::answersPerSecond, 0, 100)},
      {"log", "FILE",
       "write the log to FILE, not to standard error; past\n--log-max-bytes it starts anew, the old one kept\nas "
       "FILE.1",
       text(&Settings::logPath)},
      {"log-max-bytes", "BYTES", "size of a log file (default 10485760)",
       number(&Settings::logMaxBytes, 4096, int64_t{1} << 40)},
      {"log-addresses", nullptr, "name client addresses in the log (default: never)", flag(&Settings::logAddresses)},
      {"verbose", nullptr, "also log refused requests", flag(&Settings::verbose)},
  };
  return table;
}

// Returns nullptr for an unknown name, and also for "config" and "backup", which have no row and
// are handled by parseCommandLine itself.
const Option* findOption(const std::string& name) {
  for (const Option& o : options())
    if (name == o.name) return &o;
  return nullptr;
}

std::string trim(const std::string& s) {
  // The "\r" lets files with CRLF line ends be read, since getline leaves it on the line.
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

// Applies the file's settings; an error message, or "" when all went well.
std::string readConfig(const std::string& path, Settings& s) {
  std::ifstream in(path);
  if (!in) return "cannot read config file " + path;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string where = path + ":" + std::to_string(number) + ": ";
    // A "#" starts a comment anywhere, even within a value, so a URL in the file must write it as
    // %23. The command line has no such rule.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    line = trim(line);
    if (line.empty()) continue;
    // The first "=" splits, so a value may hold more of them, as a URL with parameters does. A
    // switch needs its value here: "verbose = yes", not "verbose" alone.
    auto eq = line.find('=');
    if (eq == std::string::npos) return where + "not a \"name = value\" line";
    std::string name = trim(line.substr(0, eq));
    std::string value = trim(line.substr(eq + 1));
    const Option* o = findOption(name);
    // A command, like --backup: in the file it would have every start exit.
    if (!o || name == "rebuild-ranks") return where + "unknown setting " + name;
    if (!o->set(value, s)) return where + "bad value for " + name + ": " + withoutPassword(value);
  }
  // getline stops alike at the end of the file and on a read error; without this test a file read
  // halfway would pass as complete.
  if (in.bad()) return "cannot read config file " + path;
  return "";
}

// Message and exit code without settings; callers return it at once, so the first error found is
// the one reported.
ParseOutcome failure(const std::string& message) {
  ParseOutcome out;
  out.message = "quindle-server: " + message + "\n";
  out.exitCode = 2;
  return out;
}

}  // namespace

std::string usageText() {
  std::string out =
      "Usage: quindle-server [OPTION]...\n"
      "The ranking server of Quindle: registers players, keeps their scores and\n"
      "answers their ranks and the ranking list over HTTP.\n"
      "\n";
  auto row = [&](std::string left, const char* help) {
    left = "  " + left;
    std::string h = help;
    size_t at = 0;
    for (bool first = true; at <= h.size(); first = false) {
      size_t nl = h.find('\n', at);
      std::string part = h.substr(at, nl == std::string::npos ? std::string::npos : nl - at);
      std::string lead = first ? left : "";
      // The help starts in column 28. "  --threads N" has 13 characters and gets 15 spaces; "
      // --max-connections-per-ip N" has exactly 28, which leaves no gap, so it takes a line of its
      // own. Clearing lead also keeps the unsigned 28 - lead.size() below from wrapping round.
      if (lead.size() >= 28) {
        out += lead + "\n";
        lead.clear();
      }
      out += lead + std::string(28 - lead.size(), ' ') + part + "\n";
      if (nl == std::string::npos) break;
      at = nl + 1;
    }
  };
  for (const Option& o : options())
    row(std::string("--") + o.name + (o.value ? std::string(" ") + o.value : ""), o.help);
  out += "\n";
  row("--config FILE",
      "read settings from FILE: \"name = value\" lines,\nnames as the options' without \"--\", \"#\" "
      "comments;\nthe command line overrides them");
  row("--backup FILE",
      "copy the database (as --db or the config file\nname it) to FILE while a server may be "
      "writing\nto it, check the copy, and exit");
  row("--version", "print the version and exit");
  row("--help", "show this text and exit");
  out +=
      "\n"
      "GET /health answers 200 while the database takes writes, 503 otherwise.\n"
      "SIGTERM or SIGINT stops the server; every answered write is already on disk.\n";
  return out;
}

const char* versionNumber() { return QUINDLE_VERSION; }

std::string versionText() { return std::string("quindle-server ") + QUINDLE_VERSION + "\n"; }

// Arguments are handled from left to right, so --help or --version answers at once and ignores
// what follows, but an error before it is reported first. Nothing touches a Settings until the
// loop has ended, because the file named by --config may come anywhere among the arguments and
// must still be applied first.
ParseOutcome parseCommandLine(int argc, char** argv) {
  // name, value: the command line's settings, applied after the file's.
  std::vector<std::pair<std::string, std::string>> given;
  std::string configPath, backupTo;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      ParseOutcome out;
      out.message = usageText();
      return out;
    }
    if (arg == "--version") {
      ParseOutcome out;
      out.message = versionText();
      return out;
    }
    if (arg.rfind("--", 0) != 0) return failure("unexpected argument " + arg + "\nTry 'quindle-server --help'.");
    std::string name = arg.substr(2), value;
    bool inlineValue = false;
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      inlineValue = true;
    }
    const Option* o = findOption(name);
    bool command = name == "config" || name == "backup";
    if (!o && !command) return failure("unknown option --" + name + "\nTry 'quindle-server --help'.");
    if (!inlineValue) {
      // A switch never takes the next argument: in "--verbose no" the "no" is refused as
      // unexpected, while "--verbose=no" works. o is null for config and backup, hence the test
      // before o->value.
      if (o && !o->value) {
        value = "true";
      } else if (i + 1 >= argc) {
        return failure("--" + name + " needs a value");
      } else {
        // The next argument is taken whatever it looks like, even when it starts with "--".
        value = argv[++i];
      }
    }
    // A repeated --config or --backup replaces the earlier one, so at most one file is read.
    if (name == "config") configPath = value;
    else if (name == "backup")
      backupTo = value;
    else
      given.emplace_back(name, value);
  }

  Settings s;
  if (!configPath.empty()) {
    if (std::string error = readConfig(configPath, s); !error.empty()) return failure(error);
  }
  // Setters run in the order given, so the last of a repeated option wins. findOption cannot
  // return nullptr here: the loop above let no unknown name into the list.
  for (const auto& [name, value] : given)
    if (!findOption(name)->set(value, s)) return failure("bad value for --" + name + ": " + withoutPassword(value));
  // Tested after both sources are applied, since --ranks may stand on the command line and the
  // store in the file.
  if (!s.ranks.empty() && s.store.empty())
    return failure("--ranks needs --store postgresql://..., which all the servers share");
  if (s.rebuildRanks && s.ranks.empty()) return failure("--rebuild-ranks needs --ranks and --store");
  ParseOutcome out;
  out.settings = std::move(s);
  out.backupTo = backupTo;
  return out;
}

}  // namespace quindle::server
