/*
 * Works out coefficients for second-order filters and runs samples through them one at a time. The
 * three designs turn a frequency and q into coefficients already divided by a0, so process() needs
 * no division. Output depends on the two previous inputs and outputs, so a signal has to be fed in
 * order through its own instance.
 */
#include "Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "SoundBuffer.h"

namespace cascade::assetgen {
namespace {

struct Angle {
    double cosw;
    double alpha;
};

Angle angle(double hz, double q) {
    // The clamp keeps w between 0 and pi, so alpha is positive for any positive q and the filter
    // stays stable.
    const double w =
        2.0 * std::numbers::pi * std::clamp(hz, 10.0, SoundBuffer::kRate * 0.45) / SoundBuffer::kRate;
    return {std::cos(w), std::sin(w) / (2.0 * q)};
}

}  // namespace

Biquad::Biquad(double b0, double b1, double b2, double a1, double a2)
    : b0_(b0), b1_(b1), b2_(b2), a1_(a1), a2_(a2) {}

Biquad Biquad::lowpass(double hz, double q) {
    const auto [c, a] = angle(hz, q);
    const double a0 = 1.0 + a;
    return {(1.0 - c) / 2.0 / a0, (1.0 - c) / a0, (1.0 - c) / 2.0 / a0, -2.0 * c / a0, (1.0 - a) / a0};
}

Biquad Biquad::highpass(double hz, double q) {
    const auto [c, a] = angle(hz, q);
    const double a0 = 1.0 + a;
    return {(1.0 + c) / 2.0 / a0, -(1.0 + c) / a0, (1.0 + c) / 2.0 / a0, -2.0 * c / a0, (1.0 - a) / a0};
}

Biquad Biquad::bandpass(double hz, double q) {
    const auto [c, a] = angle(hz, q);
    const double a0 = 1.0 + a;
    return {a / a0, 0.0, -a / a0, -2.0 * c / a0, (1.0 - a) / a0};
}

void Biquad::retune(const Biquad& design) {
    b0_ = design.b0_;
    b1_ = design.b1_;
    b2_ = design.b2_;
    a1_ = design.a1_;
    a2_ = design.a2_;
}

float Biquad::process(float x) {
    // The feedback terms stay in double; only the returned value is narrowed.
    const double y = b0_ * x + b1_ * x1_ + b2_ * x2_ - a1_ * y1_ - a2_ * y2_;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return static_cast<float>(y);
}

}  // namespace cascade::assetgen
