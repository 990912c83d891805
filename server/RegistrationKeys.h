// The registrations of one batch that carry an app's registration key: a key the store, or an
// earlier write of the batch, has already given an id is answered with that id and writes
// nothing. Writer thread only, one batch at a time.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "server/Store.h"

namespace quindle::server {

class RegistrationKeys {
 public:
  explicit RegistrationKeys(Store& store) : store_(store) {}
  // The id the key was given, or nothing. Throws StoreError.
  std::optional<std::string> given(const std::string& key) {
    if (auto it = batch_.find(key); it != batch_.end()) return it->second;
    return store_.idForKey(key);
  }
  // A registration of this batch that gives the key its id.
  void giving(const std::string& key, const std::string& id) { batch_[key] = id; }

 private:
  Store& store_;
  std::map<std::string, std::string> batch_;
};

}  // namespace quindle::server
