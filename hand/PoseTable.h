// The pose table: one row per sign (hand/poses.txt, built into the library), read and solved at
// load. A row that does not parse, a contact the joints cannot reach and fingers that pass
// through each other are errors at load, naming the line and the sign.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

#include "hand/Pose.h"

namespace hand {

class PoseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PoseTable {
public:
    // Reads and solves every row; throws PoseError on the first fault.
    static PoseTable parse(const std::string& text);

    const std::vector<Pose>& poses() const { return poses_; }
    // The pose of a sign ("a".."z", "1".."10"), or null.
    const Pose* find(const std::string& sign) const;

private:
    std::vector<Pose> poses_;
};

// The built-in table, solved on first use (any thread). Empty, with signsError() saying why, if
// the built-in rows were broken, which the library's tests rule out.
const PoseTable& signs();
const std::string& signsError();
// The text of hand/poses.txt as built in.
const char* builtinPoseText();

}  // namespace hand
