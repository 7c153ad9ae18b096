/*
 * Makes sounds from sines and noise. Some methods return a new buffer, while envelope and sweep
 * change the caller's buffer in place, so they can be chained on a noise buffer. Nothing is kept
 * between calls, so equal arguments give equal samples.
 */
#include "Synth.h"

#include <cmath>
#include <numbers>

#include "Biquad.h"

namespace cascade::assetgen {
namespace {

constexpr double kTau = 2.0 * std::numbers::pi;

Biquad design(Synth::Filter type, double hz, double q) {
    switch (type) {
        case Synth::Filter::Lowpass:
            return Biquad::lowpass(hz, q);
        case Synth::Filter::Highpass:
            return Biquad::highpass(hz, q);
        case Synth::Filter::Bandpass:
            return Biquad::bandpass(hz, q);
    }
    return Biquad::lowpass(hz, q);
}

}  // namespace

SoundBuffer Synth::tone(double hz, double seconds, const std::vector<Partial>& partials, double attack,
                        double decay) {
    SoundBuffer out(seconds);
    auto& s = out.samples();
    for (const Partial& p : partials) {
        const double f = hz * p.ratio;
        // Partials close to half the sample rate are dropped, since a sine above that limit folds
        // back as a false lower pitch.
        if (f >= SoundBuffer::kRate * 0.45) continue;
        const double tau = decay * p.decayScale;
        for (std::size_t i = 0; i < s.size(); ++i) {
            const double t = SoundBuffer::timeOf(i);
            // The decay clock starts when the attack ends, so the peak of 1 falls at t == attack.
            // A zero attack skips the division and starts at full level.
            const double env = (t < attack ? t / attack : 1.0) * std::exp(-std::max(t - attack, 0.0) / tau);
            s[i] += static_cast<float>(std::sin(kTau * f * t) * env * p.gain);
        }
    }
    out.fade(0.0, 6.0);
    return out;
}

SoundBuffer Synth::glide(double fromHz, double toHz, double seconds, double pitchTime, double decay) {
    SoundBuffer out(seconds);
    auto& s = out.samples();
    double phase = 0.0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = SoundBuffer::timeOf(i);
        const double f = toHz + (fromHz - toHz) * std::exp(-t / pitchTime);
        // Phase is summed step by step because the frequency keeps changing; sin(kTau * f * t)
        // would give the wrong pitch.
        phase += kTau * f / SoundBuffer::kRate;
        s[i] = static_cast<float>(std::sin(phase) * std::exp(-t / decay));
    }
    out.fade(1.0, 6.0);
    return out;
}

SoundBuffer Synth::noise(double seconds, std::uint32_t seed) {
    SoundBuffer out(seconds);
    // The added 1 makes seed 0 start from 1, as xorshift can never leave a zero state.
    std::uint32_t x = seed * 2654435761u + 1u;
    for (float& v : out.samples()) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<float>(x) / 2147483648.0f - 1.0f;
    }
    return out;
}

void Synth::envelope(SoundBuffer& sound, double attack, double decay) {
    auto& s = sound.samples();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = SoundBuffer::timeOf(i);
        s[i] *= static_cast<float>((t < attack ? t / attack : 1.0) *
                                   std::exp(-std::max(t - attack, 0.0) / decay));
    }
}

void Synth::sweep(SoundBuffer& sound, Filter type, double fromHz, double toHz, double q) {
    auto& s = sound.samples();
    Biquad filter = design(type, fromHz, q);
    const double n = static_cast<double>(std::max<std::size_t>(s.size(), 1));
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Redesigning every 32 samples saves work. The ratio needs positive frequencies: 200 to
        // 3200 Hz passes 800 Hz halfway.
        if (i % 32 == 0)
            filter.retune(design(type, fromHz * std::pow(toHz / fromHz, static_cast<double>(i) / n), q));
        s[i] = filter.process(s[i]);
    }
}

double Synth::noteHz(int midi) {
    // Twelve steps double the frequency: 69 gives 440 Hz, 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

}  // namespace cascade::assetgen
