#pragma once
// A second-order IIR filter (the common audio-cookbook designs) for shaping synthesised sounds.
namespace cascade::assetgen {

class Biquad {
public:
    static Biquad lowpass(double hz, double q = 0.7071);
    static Biquad highpass(double hz, double q = 0.7071);
    static Biquad bandpass(double hz, double q);

    // Keeps the filter state so a sweep can retune it every few samples without clicks.
    void retune(const Biquad& design);
    float process(float x);

private:
    Biquad(double b0, double b1, double b2, double a1, double a2);

    double b0_, b1_, b2_, a1_, a2_;
    double x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;
};

}  // namespace cascade::assetgen
