// Connection counts per address and in all.
#include "server/ConnectionLimits.h"

namespace quindle::server {

// Keeps the total equal to the sum of the per-address counts, under one mutex: admit raises both,
// release lowers both, takeOver moves one count and leaves the total.
ConnectionLimits::ConnectionLimits(unsigned total, unsigned perAddress)
    : total_(total), perAddress_(perAddress), kept_(total / 4) {}

ConnectionLimits::Verdict ConnectionLimits::admit(const std::string& address, bool unlimited) {
  std::lock_guard lock(mu_);
  if (open_ >= total_) return Verdict::AllTaken;
  auto it = byAddress_.find(address);
  unsigned held = it == byAddress_.end() ? 0 : it->second;
  if (!unlimited) {
    if (held >= perAddress_) return Verdict::AddressFull;
    // With a total of 100, 25 are kept: at 75 open, an address holding one is refused, a new one
    // admitted.
    if (held > 0 && open_ >= total_ - kept_) return Verdict::ServerFull;
  }
  if (it == byAddress_.end()) it = byAddress_.emplace(address, 0).first;
  ++it->second;
  ++open_;
  return Verdict::Admitted;
}

void ConnectionLimits::release(const std::string& address) {
  std::lock_guard lock(mu_);
  auto it = byAddress_.find(address);
  if (it == byAddress_.end()) return;
  if (--it->second == 0) byAddress_.erase(it);
  --open_;
}

ConnectionLimits::Verdict ConnectionLimits::takeOver(const std::string& from, const std::string& to, bool unlimited) {
  std::lock_guard lock(mu_);
  auto it = byAddress_.find(to);
  // The same address on both sides gains nothing, so its limit is not checked.
  if (!unlimited && it != byAddress_.end() && it->second >= perAddress_ && from != to) return Verdict::AddressFull;
  auto old = byAddress_.find(from);
  if (old == byAddress_.end()) return Verdict::AllTaken;
  // May erase the entry `it` points to, hence the fresh lookup of `to` below.
  if (--old->second == 0) byAddress_.erase(old);
  ++byAddress_[to];
  return Verdict::Admitted;
}

unsigned ConnectionLimits::open() const {
  std::lock_guard lock(mu_);
  return open_;
}

}  // namespace quindle::server
