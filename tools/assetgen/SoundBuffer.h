#pragma once
// A mono sound being synthesised: float samples at 44100 Hz, nominally within -1..1.
#include <cmath>
#include <cstddef>
#include <vector>

namespace cascade::assetgen {

class SoundBuffer {
public:
    static constexpr int kRate = 44100;

    explicit SoundBuffer(double seconds);

    std::vector<float>& samples() { return samples_; }
    const std::vector<float>& samples() const { return samples_; }
    std::size_t size() const { return samples_.size(); }
    static double timeOf(std::size_t index) { return static_cast<double>(index) / kRate; }
    static std::size_t indexOf(double seconds) {
        return static_cast<std::size_t>(std::llround(seconds * kRate));
    }

    // Mixes other in, starting at the given time, scaled by gain; the part past the end is dropped.
    void mix(const SoundBuffer& other, double at = 0.0, float gain = 1.0f);
    // Linear ramps over the first and last milliseconds so the sound starts and ends at silence.
    void fade(double inMs, double outMs);
    // Scales so the largest sample magnitude reaches the given level in dBFS.
    void normalize(double peakDb);
    float peak() const;

private:
    std::vector<float> samples_;
};

}  // namespace cascade::assetgen
