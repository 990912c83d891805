// Landmarks in millimetres, in the signer's frame: x toward the signer's left (the viewer's
// right), y up, z toward the viewer, the wrist of the still pose at the origin. Each point is
// rounded to a hundredth of a millimetre so answers stay short and compare exactly.
#include "app/HandOp.h"

#include <cmath>

#include "hand/Landmarks.h"

namespace quindle {
namespace {

using nlohmann::json;

constexpr int kMaxFrames = 1000;

json fail(const std::string& error) { return {{"ok", false}, {"error", error}}; }

json points(const hand::Landmarks& l) {
    json out = json::array();
    auto round = [](float v) { return std::round(double(v) * 100) / 100; };
    for (const hand::Vec3& p : l) out.push_back({round(p.x), round(p.y), round(p.z)});
    return out;
}

const char* motionName(hand::Motion m) {
    switch (m) {
        case hand::Motion::None: return "none";
        case hand::Motion::J: return "j";
        case hand::Motion::Z: return "z";
        case hand::Motion::Shake: return "shake";
    }
    return "none";
}

}  // namespace

json handOp(const json& cmd) {
    if (!cmd.contains("sign") || !cmd["sign"].is_string())
        return fail("hand needs sign, a letter a-z or a number 1-10.");
    const std::string sign = cmd["sign"].get<std::string>();
    if (hand::signs().poses().empty()) return fail("The hand model's pose table did not load: " + hand::signsError());
    const hand::Pose* pose = hand::signs().find(sign);
    if (!pose) return fail("hand: no sign \"" + sign + "\"; the signs are a-z and 1-10.");
    bool left = false;
    if (cmd.contains("left_handed")) {
        if (!cmd["left_handed"].is_boolean()) return fail("hand: left_handed must be true or false.");
        left = cmd["left_handed"].get<bool>();
    }
    json out = {{"ok", true},
                {"sign", pose->sign},
                {"units", "mm"},
                {"motion", motionName(pose->motion)},
                {"loop_seconds", hand::loopSeconds(pose->motion)},
                {"landmarks", points(hand::landmarks(*pose, left))}};
    if (cmd.contains("frames")) {
        const json& f = cmd["frames"];
        if (!f.is_number_integer() || f.get<long long>() < 1 || f.get<long long>() > kMaxFrames)
            return fail("hand: frames must be a whole number from 1 to " + std::to_string(kMaxFrames) + ".");
        json frames = json::array();
        for (const hand::Landmarks& l : hand::motionPath(*pose, int(f.get<long long>()), left))
            frames.push_back(points(l));
        out["frames"] = std::move(frames);
    }
    return out;
}

}  // namespace quindle
