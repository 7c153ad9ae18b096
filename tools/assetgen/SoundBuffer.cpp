/*
 * Basic operations on a block of samples, done in place: sounds are layered with mix, then faded
 * and scaled. The length is set at construction and mixing does not extend it.
 */
#include "SoundBuffer.h"

#include <algorithm>
#include <cmath>

namespace cascade::assetgen {

SoundBuffer::SoundBuffer(double seconds) : samples_(indexOf(std::max(seconds, 0.0)), 0.0f) {}

void SoundBuffer::mix(const SoundBuffer& other, double at, float gain) {
    const std::size_t start = indexOf(std::max(at, 0.0));
    for (std::size_t i = 0; i < other.size() && start + i < size(); ++i)
        samples_[start + i] += other.samples_[i] * gain;
}

void SoundBuffer::fade(double inMs, double outMs) {
    // The ramps are capped at the buffer length, and a ramp of no samples skips its loop, so
    // nothing is divided by zero.
    const std::size_t in = std::min(size(), indexOf(inMs / 1000.0));
    const std::size_t out = std::min(size(), indexOf(outMs / 1000.0));
    for (std::size_t i = 0; i < in; ++i) samples_[i] *= static_cast<float>(i) / static_cast<float>(in);
    for (std::size_t i = 0; i < out; ++i)
        samples_[size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(out);
}

float SoundBuffer::peak() const {
    float p = 0.0f;
    for (float s : samples_) p = std::max(p, std::abs(s));
    return p;
}

void SoundBuffer::normalize(double peakDb) {
    const float p = peak();
    // Silence has no peak to scale from and is left as it is. Otherwise a peak of 0.25 with a
    // target of -6 dB gives a gain of about 2.
    if (p <= 0.0f) return;
    const float k = static_cast<float>(std::pow(10.0, peakDb / 20.0)) / p;
    for (float& s : samples_) s *= k;
}

}  // namespace cascade::assetgen
