// Reading the pose table: the columns, the named finger and thumb shapes, and the contacts.
#include "hand/PoseTable.h"

#include <atomic>
#include <map>
#include <sstream>
#include <thread>

#include "hand/Solver.h"

namespace hand {
namespace {

// Finger shapes: knuckle, middle joint, end joint flexion in degrees.
const std::map<std::string, std::array<float, 3>> kFingerShapes = {
    {"ext", {0, 0, 0}},        // straight
    {"curl", {88, 100, 60}},   // closed into the palm; its tip touches the palm
    {"hook", {10, 95, 65}},    // bent at the middle and end joints
    {"bent", {85, 0, 0}},      // bent at the knuckle only
    {"curved", {30, 35, 25}},  // the C's even curve
    {"round", {50, 55, 35}},   // the O's rounder curve
    {"over", {72, 95, 35}},    // folded down over a tucked thumb (M, N, T)
};

// The spread of each finger in a spread hand, degrees toward the thumb.
const float kSpread[4] = {11, 2, -8, -18};

// Thumb shapes: base flexion, base abduction, base roll, knuckle, end joint, in degrees. A row's
// contacts then move the thumb the rest of the way.
const std::map<std::string, std::array<float, 5>> kThumbShapes = {
    {"side", {-17, 9, -30, 61, -10}},      // straight up along the side of the index (A)
    {"up", {-18, 8, -43, 5, 0}},           // raised straight up beside the fist, clear of it (10)
    {"out", {-9, 1, -16, -20, -10}},       // straight out to the side (L, Y, 3, 5)
    {"across", {-8, 27, 1, 54, 52}},       // across the front of the curled fingers (S, I)
    {"tuck", {-2, 11, -21, 75, 70}},       // folded across the palm (B, 4)
    {"oppose", {-12, 19, -6, 49, 11}},     // reaching toward the fingertips (O, F, D, 6-9)
    {"hold", {-3, 30, -7, 72, 23}},        // pressing a curled finger down (U, V, W, 1, 2)
    {"under", {-6, 16, -2, 75, 47}},       // tucked under folded fingers (E)
    {"peek", {6, 16, -2, 75, 35}},         // under three folded fingers, the tip out between ring and little finger (M)
    {"poke", {-21, 5, -3, 75, 61}},        // under the index, the tip out between index and middle (T)
    {"parallel", {-17, 2, -45, 55, -10}},  // beside the index, parallel to it (G, Q)
    {"c", {-16, 17, 19, 43, 14}},          // curved opposite the fingers (C)
};

[[noreturn]] void fail(int line, const std::string& sign, const std::string& what) {
    throw PoseError("poses line " + std::to_string(line) + (sign.empty() ? "" : " (" + sign + ")") + ": " + what);
}

std::vector<float> numbers(const std::string& text, char sep) {
    std::vector<float> out;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, sep)) {
        size_t used = 0;
        float v = 0;
        try {
            v = std::stof(item, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != item.size()) return {};
        out.push_back(v);
    }
    return out;
}

struct Row {
    int line;
    std::string sign;
    std::vector<std::string> cols;
};

enum Column {
    kSign,
    kHoldCol,
    kWristCol,
    kThumbCol,
    kIndexCol,
    kMiddleCol,
    kRingCol,
    kPinkyCol,
    kContactsCol,
    kExtendedCol,
    kMotionCol,
    kColumns
};

void parseFinger(const Row& row, int finger, Pose& pose) {
    const std::string& spec = row.cols[size_t(kThumbCol + finger)];
    std::string shape = spec, spread;
    size_t slash = spec.find('/');
    if (slash != std::string::npos) {
        shape = spec.substr(0, slash);
        spread = spec.substr(slash + 1);
    }
    std::array<float, 3> flex{};
    auto named = kFingerShapes.find(shape);
    if (named != kFingerShapes.end()) {
        flex = named->second;
    } else {
        std::vector<float> v = numbers(shape, ',');
        if (v.size() != 3) fail(row.line, row.sign, "finger shape '" + spec + "' is neither a name nor three angles");
        flex = {v[0], v[1], v[2]};
    }
    float abd = 0;
    if (spread == "spr") {
        abd = kSpread[finger - kIndex];
    } else if (!spread.empty()) {
        std::vector<float> v = numbers(spread, ',');
        if (v.size() != 1) fail(row.line, row.sign, "spread '" + spread + "' is neither 'spr' nor an angle");
        abd = v[0];
    }
    pose.written[size_t(fingerDof(finger, kMcpFlex))] = radians(flex[0]);
    pose.written[size_t(fingerDof(finger, kMcpAbd))] = radians(abd);
    pose.written[size_t(fingerDof(finger, kPip))] = radians(flex[1]);
    pose.written[size_t(fingerDof(finger, kDip))] = radians(flex[2]);
    pose.curled[size_t(finger)] = shape == "curl";
}

void parseThumb(const Row& row, Pose& pose) {
    const std::string& spec = row.cols[kThumbCol];
    std::array<float, 5> a{};
    auto named = kThumbShapes.find(spec);
    if (named != kThumbShapes.end()) {
        a = named->second;
    } else {
        std::vector<float> v = numbers(spec, ',');
        if (v.size() != 5) fail(row.line, row.sign, "thumb shape '" + spec + "' is neither a name nor five angles");
        std::copy(v.begin(), v.end(), a.begin());
    }
    for (int i = 0; i < 5; ++i) pose.written[size_t(i)] = radians(a[size_t(i)]);
}

int chainOfLetter(char c) {
    switch (c) {
        case 'T': return kThumb;
        case 'I': return kIndex;
        case 'M': return kMiddle;
        case 'R': return kRing;
        case 'P': return kPinky;
    }
    return -1;
}

bool parseSite(const std::string& text, Site& site) {
    if (text == "palm") {
        site = {Site::Kind::Palm, 0, 0};
        return true;
    }
    if (text.size() < 3 || text[1] != '.') return false;
    int chain = chainOfLetter(text[0]);
    if (chain < 0) return false;
    std::string part = text.substr(2);
    if (part == "tip") {
        site = {Site::Kind::Tip, chain, 0};
        return true;
    }
    const char* const thumb[3] = {"meta", "prox", "dist"};
    const char* const finger[3] = {"prox", "mid", "dist"};
    for (int b = 0; b < 3; ++b)
        if (part == (chain == kThumb ? thumb : finger)[b]) {
            site = {Site::Kind::Bone, chain, b};
            return true;
        }
    return false;
}

void parseContacts(const Row& row, Pose& pose) {
    const std::string& spec = row.cols[kContactsCol];
    if (spec == "-") return;
    std::istringstream in(spec);
    std::string item;
    while (std::getline(in, item, ',')) {
        size_t eq = item.find('=');
        Contact c;
        if (eq == std::string::npos || !parseSite(item.substr(0, eq), c.a) || !parseSite(item.substr(eq + 1), c.b))
            fail(row.line, row.sign, "contact '" + item + "' is not SITE=SITE");
        pose.contacts.push_back(c);
    }
}

// Everything of a row but the solving.
Pose readRow(const Row& row) {
    Pose pose;
    pose.sign = row.sign;
    std::vector<float> hold = numbers(row.cols[kHoldCol], ','), wrist = numbers(row.cols[kWristCol], ',');
    if (hold.size() != 3) fail(row.line, row.sign, "hold '" + row.cols[kHoldCol] + "' is not turn,tilt,roll");
    if (wrist.size() != 2) fail(row.line, row.sign, "wrist '" + row.cols[kWristCol] + "' is not flex,deviation");
    pose.hold = holdFromDegrees(hold[0], hold[1], hold[2], wrist[0], wrist[1]);
    parseThumb(row, pose);
    for (int f = kIndex; f <= kPinky; ++f) parseFinger(row, f, pose);
    parseContacts(row, pose);
    // A curled finger is closed: its tip rests on the palm.
    for (int f = kIndex; f <= kPinky; ++f)
        if (pose.curled[size_t(f)]) pose.contacts.push_back({{Site::Kind::Tip, f, 0}, {Site::Kind::Palm, 0, 0}});
    const std::string& ext = row.cols[kExtendedCol];
    if (ext != "-")
        for (char c : ext) {
            int chain = chainOfLetter(c);
            if (chain < 0) fail(row.line, row.sign, "extended '" + ext + "' names no chain in TIMRP");
            pose.extended[size_t(chain)] = true;
        }
    const std::string& motion = row.cols[kMotionCol];
    if (motion == "-") pose.motion = Motion::None;
    else if (motion == "J")
        pose.motion = Motion::J;
    else if (motion == "Z")
        pose.motion = Motion::Z;
    else if (motion == "shake")
        pose.motion = Motion::Shake;
    else
        fail(row.line, row.sign, "motion '" + motion + "' is not -, J, Z or shake");
    for (int d = 0; d < kDofs; ++d) {
        const Limits& l = limits(d);
        float v = pose.written[size_t(d)];
        if (v < l.lo - 1e-4f || v > l.hi + 1e-4f)
            fail(row.line, row.sign,
                 std::string(dofName(d)) + " at " + std::to_string(int(std::lround(degrees(v)))) +
                     " degrees is outside its limits");
    }
    return pose;
}

}  // namespace

PoseTable PoseTable::parse(const std::string& text) {
    PoseTable table;
    std::vector<int> lines;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        Row row{number, "", {}};
        std::string c;
        while (fields >> c) row.cols.push_back(c);
        if (row.cols.empty()) continue;
        row.sign = row.cols[0];
        if (row.cols.size() != kColumns)
            fail(
                number, row.sign,
                "a row has " + std::to_string(int(kColumns)) + " columns, this one " + std::to_string(row.cols.size()));
        if (table.find(row.sign)) fail(number, row.sign, "a second row for this sign");
        table.poses_.push_back(readRow(row));
        lines.push_back(number);
    }
    // The rows are independent: solve them side by side, then report the first failure in order.
    std::vector<Solution> solved(table.poses_.size());
    std::atomic<size_t> next{0};
    auto work = [&] {
        for (size_t i; (i = next++) < solved.size();) solved[i] = solveContacts(table.poses_[i]);
    };
    unsigned helpers = std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()), 8) - 1;
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < helpers && t + 1 < solved.size(); ++t) threads.emplace_back(work);
    work();
    for (auto& t : threads) t.join();
    for (size_t i = 0; i < solved.size(); ++i) {
        if (!solved[i].ok) fail(lines[i], table.poses_[i].sign, solved[i].error);
        table.poses_[i].angles = solved[i].angles;
    }
    return table;
}

const Pose* PoseTable::find(const std::string& sign) const {
    for (const Pose& p : poses_)
        if (p.sign == sign) return &p;
    return nullptr;
}

namespace {
struct Builtin {
    PoseTable table;
    std::string error;
};
const Builtin& builtin() {
    static const Builtin b = [] {
        Builtin out;
        try {
            out.table = PoseTable::parse(builtinPoseText());
        } catch (const PoseError& e) {
            out.error = e.what();
        }
        return out;
    }();
    return b;
}
}  // namespace

const PoseTable& signs() { return builtin().table; }
const std::string& signsError() { return builtin().error; }

}  // namespace hand
