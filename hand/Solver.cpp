// Damped least squares (Levenberg-Marquardt) over the 21 joint angles. The residuals: each
// contact's gap, each overlap deeper than flesh gives, and each angle's change from what the row
// wrote; contacts and overlaps weigh far more than the angles, so the angles move only as much
// as touching and not passing through require. Joint limits clamp every step.
#include "hand/Solver.h"

#include <cstdio>

namespace hand {
namespace {

constexpr float kContactWeight = 40;    // per millimetre of gap
constexpr float kCollisionWeight = 40;  // per millimetre of overlap past kPressDepth
constexpr float kAngleWeight = 1;       // per radian away from the written angle
constexpr float kStraightWeight = 8;    // the same for the bends of a chain held straight
// Pairs farther apart than this cannot meet within one step and are left out of it.
constexpr float kNearGap = 15;

int chainOf(int dof) { return dof < kFingerDofs ? kThumb : kIndex + (dof - kFingerDofs) / kPerFinger; }
bool touchesChain(const Contact& c, int chain) {
    auto on = [chain](const Site& s) { return s.kind != Site::Kind::Palm && s.chain == chain; };
    return on(c.a) || on(c.b);
}

JointAngles clamped(JointAngles q) {
    for (int d = 0; d < kDofs; ++d) q[d] = std::min(limits(d).hi, std::max(limits(d).lo, q[d]));
    return q;
}

struct Problem {
    Hold hold;
    JointAngles written;
    JointAngles weight;
    const std::vector<Contact>* contacts;
    std::vector<Contact> near;
    float collisionWeight;

    size_t size() const { return kDofs + contacts->size() + near.size(); }

    // Fills the residuals; with chain >= 0, only those that depend on that chain's angles.
    void residuals(const JointAngles& q, std::vector<float>& r, int chain = -1) const {
        Skeleton s = forwardKinematics(hold, q);
        size_t i = 0;
        for (int d = 0; d < kDofs; ++d, ++i)
            if (chain < 0 || chainOf(d) == chain) r[i] = weight[d] * (q[d] - written[d]);
        for (const Contact& c : *contacts) {
            if (chain < 0 || touchesChain(c, chain)) r[i] = kContactWeight * surfaceGap(s, c.a, c.b);
            ++i;
        }
        for (const Contact& c : near) {
            if (chain < 0 || touchesChain(c, chain))
                r[i] = collisionWeight * std::min(0.0f, surfaceGap(s, c.a, c.b) + kPressDepth);
            ++i;
        }
    }
};

float squared(const std::vector<float>& r) {
    double sum = 0;
    for (float v : r) sum += double(v) * v;
    return float(sum);
}

// Solves (A + damping) x = b by Cholesky; A is n x n, symmetric positive semi-definite.
bool solveDamped(std::vector<double> a, std::vector<double> b, double lambda, int n, std::vector<double>& x) {
    for (int i = 0; i < n; ++i) a[size_t(i) * n + i] += lambda * (a[size_t(i) * n + i] + 1e-6);
    for (int j = 0; j < n; ++j) {
        double d = a[size_t(j) * n + j];
        for (int k = 0; k < j; ++k) d -= a[size_t(j) * n + k] * a[size_t(j) * n + k];
        if (d <= 1e-15) return false;
        d = std::sqrt(d);
        a[size_t(j) * n + j] = d;
        for (int i = j + 1; i < n; ++i) {
            double v = a[size_t(i) * n + j];
            for (int k = 0; k < j; ++k) v -= a[size_t(i) * n + k] * a[size_t(j) * n + k];
            a[size_t(i) * n + j] = v / d;
        }
    }
    x.assign(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        double v = b[size_t(i)];
        for (int k = 0; k < i; ++k) v -= a[size_t(i) * n + k] * x[size_t(k)];
        x[size_t(i)] = v / a[size_t(i) * n + i];
    }
    for (int i = n - 1; i >= 0; --i) {
        double v = x[size_t(i)];
        for (int k = i + 1; k < n; ++k) v -= a[size_t(k) * n + i] * x[size_t(k)];
        x[size_t(i)] = v / a[size_t(i) * n + i];
    }
    return true;
}

std::string millimetres(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f mm", v);
    return buf;
}

}  // namespace

const std::vector<Contact>& collisionPairs() {
    static const std::vector<Contact> pairs = [] {
        std::vector<Contact> out;
        for (int c1 = 0; c1 < kChains; ++c1)
            for (int c2 = c1 + 1; c2 < kChains; ++c2)
                for (int b1 = 0; b1 < 3; ++b1)
                    for (int b2 = 0; b2 < 3; ++b2)
                        out.push_back({{Site::Kind::Bone, c1, b1}, {Site::Kind::Bone, c2, b2}});
        for (int c = 0; c < kChains; ++c)
            for (int b = 1; b < 3; ++b) out.push_back({{Site::Kind::Bone, c, b}, {Site::Kind::Palm, 0, 0}});
        return out;
    }();
    return pairs;
}

std::vector<Overlap> overlaps(const Skeleton& s, float allowed) {
    std::vector<Overlap> out;
    for (const Contact& c : collisionPairs()) {
        float gap = surfaceGap(s, c.a, c.b);
        if (-gap > allowed) out.push_back({c, -gap});
    }
    return out;
}

// The bends (not the spreads, nor the thumb's base) of each chain the pose holds straight.
JointAngles angleWeights(const Pose& pose) {
    JointAngles w;
    w.fill(kAngleWeight);
    if (pose.extended[kThumb]) w[kThumbMcp] = w[kThumbIp] = kStraightWeight;
    for (int f = kIndex; f <= kPinky; ++f)
        if (pose.extended[size_t(f)])
            for (int k : {kMcpFlex, kPip, kDip}) w[size_t(fingerDof(f, k))] = kStraightWeight;
    return w;
}

namespace {

// Levenberg-Marquardt from q until it stops improving.
void descend(Problem& p, JointAngles& q, int iterations) {
    const float h = 1e-3f;
    double lambda = 1e-3;
    std::vector<float> r0, rd, rn;
    for (int iter = 0; iter < iterations; ++iter) {
        // Which pairs are near enough to meet changes slowly: look again every few steps.
        if (iter % 8 == 0) {
            Skeleton s = forwardKinematics(p.hold, q);
            p.near.clear();
            for (const Contact& c : collisionPairs())
                if (surfaceGap(s, c.a, c.b) < kNearGap) p.near.push_back(c);
        }
        const size_t m = p.size();
        r0.assign(m, 0);
        p.residuals(q, r0);
        const float cost0 = squared(r0);
        // Numeric Jacobian, one angle at a time; a step that would leave the limits goes the other way.
        std::vector<double> jac(m * kDofs, 0);
        for (int d = 0; d < kDofs; ++d) {
            JointAngles qd = q;
            float step = q[d] + h > limits(d).hi ? -h : h;
            qd[d] += step;
            rd = r0;
            p.residuals(qd, rd, chainOf(d));
            for (size_t i = 0; i < m; ++i) jac[i * kDofs + size_t(d)] = (rd[i] - r0[i]) / step;
        }
        std::vector<double> a(size_t(kDofs) * kDofs, 0), g(kDofs, 0);
        for (size_t i = 0; i < m; ++i) {
            const double* row = &jac[i * kDofs];
            for (int j = 0; j < kDofs; ++j) {
                if (row[j] == 0) continue;
                g[size_t(j)] -= row[j] * r0[i];
                for (int k = 0; k < kDofs; ++k) a[size_t(j) * kDofs + size_t(k)] += row[j] * row[k];
            }
        }
        bool improved = false;
        float gain = 0;
        while (lambda < 1e8) {
            std::vector<double> delta;
            if (solveDamped(a, g, lambda, kDofs, delta)) {
                JointAngles qn = q;
                for (int d = 0; d < kDofs; ++d) qn[d] += float(delta[size_t(d)]);
                qn = clamped(qn);
                rn.assign(m, 0);
                p.residuals(qn, rn);
                float cost = squared(rn);
                if (cost < cost0) {
                    gain = cost0 - cost;
                    q = qn;
                    lambda = std::max(1e-7, lambda * 0.3);
                    improved = true;
                    break;
                }
            }
            lambda *= 10;
        }
        // Done when a step gains almost nothing: a hundredth of a millimetre of gap, squared.
        if (!improved || gain < 1e-4f * cost0 + 1e-4f) break;
    }
}

}  // namespace

Solution solveContacts(const Pose& pose) {
    Problem p{pose.hold, clamped(pose.written), angleWeights(pose), &pose.contacts, {}, 0};
    JointAngles q = p.written;
    // Contacts first, with overlaps only mildly resisted, then overlaps ever harder: a thumb that
    // has to pass round a finger to reach its place gets there before it is pushed out of it.
    for (float collision : {2.0f, 10.0f, kCollisionWeight}) {
        p.collisionWeight = collision;
        descend(p, q, 120);
    }
    const Hold& hold = pose.hold;
    const std::vector<Contact>& contacts = pose.contacts;

    Solution out;
    out.angles = q;
    Skeleton s = forwardKinematics(hold, q);
    for (const Contact& c : contacts) {
        float gap = surfaceGap(s, c.a, c.b);
        if (gap > kTouchTolerance || gap < -kPressDepth - kTouchTolerance) {
            out.error = "contact " + contactName(c) + " cannot be reached (" +
                        (gap > 0 ? "a gap of " + millimetres(gap) : "an overlap of " + millimetres(-gap)) + ")";
            return out;
        }
    }
    for (const Overlap& o : overlaps(s, kPressDepth + kTouchTolerance)) {
        out.error =
            siteName(o.sites.a) + " and " + siteName(o.sites.b) + " pass into each other by " + millimetres(o.depth);
        return out;
    }
    out.ok = true;
    return out;
}

}  // namespace hand
