/*
 * Rasterises shapes into a float sample buffer and turns that buffer into a PNG. fill() and glow()
 * work out a coverage from a shape's signed distance at the sample centre, reduce it by the
 * current clip and hand it to blend(), which composites over what is already there, so the order
 * of drawing calls decides what ends up on top. The two mirroring methods move finished samples
 * and ignore the clip. savePng() calls resolve() to average the samples down to bytes, then
 * compresses and frames them; neither changes the canvas, so drawing can go on afterwards.
 */
#include "Canvas.h"

#include <libdeflate.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string_view>

namespace cascade::assetgen {
namespace {

// A fixed pseudo-random value in [-0.5, 0.5) per pixel, so dithering is the same on every run.
float ditherAt(int x, int y, int channel) {
    // Unsigned arithmetic wraps by definition, so the hash is the same on every platform. Mixing
    // in the channel gives red, green and blue separate noise.
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(channel) * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    return static_cast<float>(h & 0xFFFF) / 65536.0f - 0.5f;
}

void appendBigEndian32(std::string& out, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

// The length counts the payload alone, while the CRC covers type and payload, as PNG requires;
// hence typeAt is taken after the length is written.
void appendChunk(std::string& out, std::string_view type, std::string_view payload) {
    appendBigEndian32(out, static_cast<std::uint32_t>(payload.size()));
    const size_t typeAt = out.size();
    out.append(type).append(payload);
    appendBigEndian32(out, libdeflate_crc32(0, out.data() + typeAt, out.size() - typeAt));
}

}  // namespace

// All-zero samples are transparent black. samples_ is sized from sw_ and sh_, so those two must
// stay declared before it.
Canvas::Canvas(int width, int height, int supersample)
    : width_(width),
      height_(height),
      ss_(supersample),
      sw_(width * supersample),
      sh_(height * supersample),
      samples_(static_cast<std::size_t>(sw_) * static_cast<std::size_t>(sh_) * 4, 0.0f) {}

// Source-over compositing: c is straight alpha and px premultiplied, so the colour is multiplied
// by a on the way in. White at coverage 0.5 over a clear sample stores 0.5 in all four channels.
// Coverage above 1 is harmless because the product is clamped.
void Canvas::blend(float* px, const Color& c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a >= 1.0f) {
        px[0] = c.r;
        px[1] = c.g;
        px[2] = c.b;
        px[3] = 1.0f;
        return;
    }
    const float keep = 1.0f - a;
    px[0] = c.r * a + px[0] * keep;
    px[1] = c.g * a + px[1] * keep;
    px[2] = c.b * a + px[2] * keep;
    px[3] = a + px[3] * keep;
}

// Evaluates coverage at every sample in the area, with none of the whole-pixel shortcuts of
// fill(), because a glow profile can vary anywhere.
template <typename Coverage>
void Canvas::paintWith(const Rect& area, const Coverage& coverage, const Paint& paint) {
    Rect r = area.intersect({0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)});
    // The extra pixel keeps the clip's soft edge, which reaches half a sample beyond its outline.
    if (clip_) r = r.intersect(clip_->bounds().expanded(1.0f));
    if (r.empty()) return;
    const float inv = 1.0f / static_cast<float>(ss_);
    const int sx0 = std::max(0, static_cast<int>(std::floor(r.x0 * ss_)));
    const int sy0 = std::max(0, static_cast<int>(std::floor(r.y0 * ss_)));
    const int sx1 = std::min(sw_, static_cast<int>(std::ceil(r.x1 * ss_)));
    const int sy1 = std::min(sh_, static_cast<int>(std::ceil(r.y1 * ss_)));
    for (int sy = sy0; sy < sy1; ++sy) {
        float* row = &samples_[static_cast<std::size_t>(sy) * sw_ * 4];
        for (int sx = sx0; sx < sx1; ++sx) {
            const Vec2 p{(static_cast<float>(sx) + 0.5f) * inv, (static_cast<float>(sy) + 0.5f) * inv};
            float cov = coverage(p);
            if (cov <= 0.0f) continue;
            if (clip_) cov *= std::clamp(0.5f - clip_->distance(p) * static_cast<float>(ss_), 0.0f, 1.0f);
            if (cov > 0.0f) blend(row + static_cast<std::size_t>(sx) * 4, paint.at(p), cov);
        }
    }
}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    // One distance per output pixel decides whether all its samples lie on one side of the edge; only
    // pixels near the edge are evaluated sample by sample. The margin allows for distance estimates
    // that run a little fast.
    const float scale = static_cast<float>(ss_), inv = 1.0f / scale;
    // Sample centres lie less than 0.71 pixels from the pixel centre. At a true distance of 1.25
    // the nearest sample is therefore still over 0.5 away, beyond the half sample where coverage
    // ends.
    const float margin = 1.25f;
    Rect r = shape.bounds().expanded(1.0f).intersect(
        {0.0f, 0.0f, static_cast<float>(width_), static_cast<float>(height_)});
    if (clip_) r = r.intersect(clip_->bounds().expanded(1.0f));
    if (r.empty()) return;
    const int x0 = static_cast<int>(std::floor(r.x0)),
              x1 = std::min(width_, static_cast<int>(std::ceil(r.x1)));
    const int y0 = static_cast<int>(std::floor(r.y0)),
              y1 = std::min(height_, static_cast<int>(std::ceil(r.y1)));
    for (int y = std::max(0, y0); y < y1; ++y)
        for (int x = std::max(0, x0); x < x1; ++x) {
            const Vec2 c{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            const float d = shape.distance(c);
            if (d > margin) continue;
            const bool solid = d < -margin;
            // Inside, the paint is read once per pixel: gradients do not change within one.
            const Color inner = solid ? paint.at(c) : Color{};
            for (int sy = y * ss_; sy < (y + 1) * ss_; ++sy)
                for (int sx = x * ss_; sx < (x + 1) * ss_; ++sx) {
                    const Vec2 p{(static_cast<float>(sx) + 0.5f) * inv,
                                 (static_cast<float>(sy) + 0.5f) * inv};
                    // Coverage falls from 1 to 0 across one sample width. With ss_ = 3, a sample
                    // on the edge gets 0.5 and one a sixth of a pixel outside gets 0.
                    float cov = solid ? 1.0f : std::clamp(0.5f - shape.distance(p) * scale, 0.0f, 1.0f);
                    // The clip is tested per sample even in solid pixels, since its edge may cross
                    // them.
                    if (clip_ && cov > 0.0f) cov *= std::clamp(0.5f - clip_->distance(p) * scale, 0.0f, 1.0f);
                    if (cov > 0.0f)
                        blend(&samples_[(static_cast<std::size_t>(sy) * sw_ + sx) * 4],
                              solid ? inner : paint.at(p), cov);
                }
        }
}

// The paint covers the shape shrunk by half the width, so the visible line is centred on the
// shape's edge: a width of 2.4 shows 1.2 on either side. A translucent paint lets the ink beneath
// show through.
void Canvas::fillOutlined(const Shape& shape, const Paint& paint, Color ink, float width) {
    fill(shape.grown(width * 0.5f), ink);
    fill(shape.grown(-width * 0.5f), paint);
}

// reach only enlarges the bounding box, so the profile should have faded to almost nothing by
// then, or the box's straight edges become visible.
void Canvas::glow(const Shape& shape, const Paint& paint, float reach,
                  const std::function<float(float)>& profile) {
    paintWith(
        shape.bounds().expanded(reach), [&](Vec2 p) { return profile(shape.distance(p)); }, paint);
}

// At d = radius about 37% of the strength is left, at twice the radius about 2%. Both values are
// captured by copy, so the returned function outlives the call.
std::function<float(float)> Canvas::falloff(float strength, float radius) {
    return [=](float d) { return d <= 0.0f ? strength : strength * std::exp(-(d * d) / (radius * radius)); };
}

void Canvas::setClip(std::optional<Shape> clip) {
    clip_ = std::move(clip);
}

// Swaps sample columns in pairs up to the middle: for x0 = 0 and x1 = 6, columns 0, 1, 2 trade
// with 5, 4, 3. The area must lie inside the canvas, as the indices are not clamped.
void Canvas::flipHorizontal(const Rect& area) {
    const int x0 = static_cast<int>(std::lround(area.x0 * ss_)),
              x1 = static_cast<int>(std::lround(area.x1 * ss_));
    const int y0 = static_cast<int>(std::lround(area.y0 * ss_)),
              y1 = static_cast<int>(std::lround(area.y1 * ss_));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < (x0 + x1) / 2; ++x) {
            float* a = &samples_[(static_cast<std::size_t>(y) * sw_ + x) * 4];
            float* b = &samples_[(static_cast<std::size_t>(y) * sw_ + (x0 + x1 - 1 - x)) * 4];
            std::swap_ranges(a, a + 4, b);
        }
}

// Copies from the upper half only, so for an even number of sample rows no source is overwritten
// before it is read: with rows 0 to 5, row 3 comes from row 2 and row 5 from row 0. The area must
// lie inside the canvas.
void Canvas::mirrorLowerHalf(const Rect& area) {
    const int x0 = static_cast<int>(std::lround(area.x0 * ss_)),
              x1 = static_cast<int>(std::lround(area.x1 * ss_));
    const int y0 = static_cast<int>(std::lround(area.y0 * ss_)),
              y1 = static_cast<int>(std::lround(area.y1 * ss_));
    for (int y = (y0 + y1) / 2; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const int mx = x0 + x1 - 1 - x, my = y0 + y1 - 1 - y;
            const float* src = &samples_[(static_cast<std::size_t>(my) * sw_ + mx) * 4];
            float* dst = &samples_[(static_cast<std::size_t>(y) * sw_ + x) * 4];
            std::copy(src, src + 4, dst);
        }
}

std::vector<unsigned char> Canvas::resolve(bool dither) const {
    std::vector<unsigned char> out(static_cast<std::size_t>(width_) * height_ * 4);
    const float norm = 1.0f / static_cast<float>(ss_ * ss_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int sy = 0; sy < ss_; ++sy) {
                const float* px = &samples_[((static_cast<std::size_t>(y) * ss_ + sy) * sw_ +
                                             static_cast<std::size_t>(x) * ss_) *
                                            4];
                for (int sx = 0; sx < ss_; ++sx, px += 4)
                    for (int c = 0; c < 4; ++c) acc[c] += px[c];
            }
            const float a = acc[3] * norm;
            unsigned char* o = &out[(static_cast<std::size_t>(y) * width_ + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Dividing the premultiplied sum by alpha keeps edge colours from darkening. With
                // three opaque red samples out of nine, red averages 1/3 and alpha 1/3, giving red
                // 255 at alpha 85. The threshold avoids dividing by zero in clear pixels.
                const float straight = a > 1e-6f ? acc[c] * norm / a : 0.0f;
                // Noise goes in before rounding, so a level of 100.3 becomes 101 in about 30% of
                // pixels and the average survives. Alpha is left undithered.
                const float v = straight * 255.0f + (dither ? ditherAt(x, y, c) : 0.0f);
                o[c] = static_cast<unsigned char>(std::clamp(std::lround(v), 0L, 255L));
            }
            o[3] = static_cast<unsigned char>(std::clamp(std::lround(a * 255.0f), 0L, 255L));
        }
    return out;
}

bool Canvas::savePng(const std::string& path, bool dither) const {
    const auto pixels = resolve(dither);
    const size_t pitch = static_cast<size_t>(width_) * 4;
    std::string rows;
    rows.reserve((pitch + 1) * static_cast<size_t>(height_));
    for (int y = 0; y < height_; ++y) {
        rows.push_back('\0');  // filter type None
        rows.append(reinterpret_cast<const char*>(pixels.data()) + pitch * static_cast<size_t>(y), pitch);
    }
    // Level 12 is libdeflate's slowest and smallest setting.
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(12);
    if (!compressor) {
        std::fprintf(stderr, "cannot compress %s: out of memory\n", path.c_str());
        return false;
    }
    // The buffer starts at the worst-case size, so compression cannot run out of room, and is then
    // cut to the length really used.
    std::string compressed(libdeflate_zlib_compress_bound(compressor, rows.size()), '\0');
    compressed.resize(
        libdeflate_zlib_compress(compressor, rows.data(), rows.size(), compressed.data(), compressed.size()));
    libdeflate_free_compressor(compressor);
    std::string header;
    appendBigEndian32(header, static_cast<std::uint32_t>(width_));
    appendBigEndian32(header, static_cast<std::uint32_t>(height_));
    // The explicit length matters: the literal contains zero bytes, and a plain string would end
    // at the first.
    header += std::string_view("\x08\x06\x00\x00\x00", 5);  // 8 bits, RGBA, deflate, filters, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    appendChunk(png, "IHDR", header);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Flushing before the check catches errors that buffering would hide until close. A failed
    // open also ends up here, because writing to an unopened stream fails.
    if (!out.write(png.data(), static_cast<std::streamsize>(png.size())) || !out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace cascade::assetgen
