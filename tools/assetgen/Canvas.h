#pragma once
// A supersampled float RGBA image (premultiplied alpha). Drawing happens in output-pixel coordinates;
// each output pixel holds supersample x supersample samples that are box-filtered when the image is saved.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Paint.h"
#include "Rect.h"
#include "Shape.h"

namespace cascade::assetgen {

class Canvas {
public:
    Canvas(int width, int height, int supersample);

    int width() const { return width_; }
    int height() const { return height_; }

    // Paints the inside of the shape (anti-aliased over one sample) over what is there.
    void fill(const Shape& shape, const Paint& paint);
    // Fills shape grown by width / 2 in the dark colour, then shape itself: an inked outline.
    void fillOutlined(const Shape& shape, const Paint& paint, Color ink, float width);
    // A glow profile: strength inside the shape, falling off as a Gaussian of the distance outside.
    static std::function<float(float)> falloff(float strength, float radius);
    // Paints alpha profile(signed distance) wherever it is positive within reach of the shape.
    void glow(const Shape& shape, const Paint& paint, float reach,
              const std::function<float(float)>& profile);
    // Later drawing is limited to the inside of the clip shape until it is reset.
    void setClip(std::optional<Shape> clip);
    // Mirrors area left to right.
    void flipHorizontal(const Rect& area);
    // Replaces the lower half of area with its upper half turned by 180 degrees, like a court card.
    void mirrorLowerHalf(const Rect& area);

    // Box-filters the samples into 8-bit straight-alpha RGBA. Dithering hides banding in large smooth
    // gradients at the cost of noise in flat areas.
    std::vector<unsigned char> resolve(bool dither) const;
    // Writes the image as PNG; false (with the reason on stderr) when the file cannot be written.
    bool savePng(const std::string& path, bool dither = false) const;

private:
    static void blend(float* px, const Color& c, float coverage);
    template <typename Coverage>
    void paintWith(const Rect& area, const Coverage& coverage, const Paint& paint);

    int width_;
    int height_;
    int ss_;
    int sw_;
    int sh_;
    std::vector<float> samples_;
    std::optional<Shape> clip_;
};

}  // namespace cascade::assetgen
