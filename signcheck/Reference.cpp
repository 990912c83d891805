#include "signcheck/Reference.h"

#include <map>
#include <mutex>

#include "hand/Landmarks.h"

namespace signcheck {

std::vector<std::string> referenceSigns() {
    std::vector<std::string> out;
    for (const hand::Pose& p : hand::signs().poses()) out.push_back(p.sign);
    return out;
}

std::optional<Landmarks> referenceLandmarks(const std::string& sign) {
    const hand::Pose* pose = hand::signs().find(sign);
    if (!pose) return std::nullopt;
    // A moving sign is judged on its shape at the start of its loop.
    hand::Landmarks points = hand::motionPath(*pose, 1).front();
    Landmarks out;
    for (int i = 0; i < kLandmarks; ++i) out[i] = {points[i].x, points[i].y, points[i].z};
    return out;
}

std::optional<Features> reference(const std::string& sign) {
    static std::mutex mutex;
    static std::map<std::string, Features> cache;
    std::lock_guard lock(mutex);
    auto it = cache.find(sign);
    if (it != cache.end()) return it->second;
    std::optional<Landmarks> points = referenceLandmarks(sign);
    if (!points) return std::nullopt;
    return cache.emplace(sign, featuresOf(*points)).first->second;
}

}  // namespace signcheck
