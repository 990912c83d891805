// Open connections, counted in all and per client address. A quarter of the
// total is kept for addresses that hold no connection yet, so that many
// connections from a few addresses cannot lock everyone else out. Thread-safe.
#pragma once

#include <mutex>
#include <string>
#include <unordered_map>

namespace quindle::server {

class ConnectionLimits {
 public:
  ConnectionLimits(unsigned total, unsigned perAddress);

  // AllTaken: every connection is taken (and one that is idle may make room);
  // ServerFull: only the room kept for addresses that hold none is left.
  enum class Verdict { Admitted, AllTaken, ServerFull, AddressFull };
  // `unlimited`: an address with no limit of its own (a trusted proxy,
  // which carries many clients), which may also use the kept room.
  Verdict admit(const std::string& address, bool unlimited);
  // Once for every admitted connection, when it closes.
  void release(const std::string& address);
  // A connection of `from` closed to make room gives its place to a new one
  // of `to` in one step, so that no other newcomer takes it meanwhile; the
  // newcomer's own address limit holds (AddressFull, nothing changed).
  Verdict takeOver(const std::string& from, const std::string& to, bool unlimited);
  unsigned open() const;

 private:
  const unsigned total_, perAddress_, kept_;
  mutable std::mutex mu_;
  unsigned open_ = 0;
  std::unordered_map<std::string, unsigned> byAddress_;
};

}  // namespace quindle::server
