/*
 * Stores signed distances on a regular grid, negative inside a shape, and reads them back with
 * smooth interpolation. The grid is filled either by calling a function at each sample point or
 * from a coverage image, which goes through an exact distance transform run once for inside and
 * once for outside. Samples are kept row by row, and sample() expects one of the two fills to have
 * run.
 */
#include "DistanceField.h"

#include <algorithm>
#include <cmath>

namespace cascade::assetgen {
namespace {

// Large but finite: real infinities would give inf - inf, which is NaN, when two unseeded cells
// are compared.
constexpr double kFar = 1e20;

// Felzenszwalb-Huttenlocher squared distance transform of one line.
void transformLine(const std::vector<double>& f, std::vector<double>& d, std::vector<int>& v,
                   std::vector<double>& z, int n) {
    // v holds the positions of the parabolas on the lower envelope, and z[k] to z[k + 1] is the
    // stretch where the k-th is lowest. Hence z needs n + 1 entries, and n must be at least 1.
    int k = 0;
    v[0] = 0;
    z[0] = -kFar;
    z[1] = kFar;
    for (int q = 1; q < n; ++q) {
        const double fq = f[q] + static_cast<double>(q) * q;
        // Where the new parabola crosses the last one kept. With zeros at 0 and 4 this is 16 / 8 =
        // 2, so cells up to 2 take their distance from 0. A crossing at or before z[k] means the
        // last one is hidden, and it is dropped.
        double s = (fq - (f[v[k]] + static_cast<double>(v[k]) * v[k])) / (2.0 * (q - v[k]));
        while (s <= z[k] && k > 0) {
            --k;
            s = (fq - (f[v[k]] + static_cast<double>(v[k]) * v[k])) / (2.0 * (q - v[k]));
        }
        ++k;
        v[k] = q;
        z[k] = s;
        z[k + 1] = kFar;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
        while (z[k + 1] < q) ++k;
        const double dq = q - v[k];
        d[q] = dq * dq + f[v[k]];
    }
}

// Squared distance from every pixel to the nearest pixel where seed is set.
std::vector<double> squaredDistance(const std::vector<char>& seed, int w, int h) {
    std::vector<double> grid(seed.size());
    for (std::size_t i = 0; i < seed.size(); ++i) grid[i] = seed[i] ? 0.0 : kFar;
    const int n = std::max(w, h);
    std::vector<double> f(n), d(n), z(n + 1);
    std::vector<int> v(n);
    // Squared distance splits into dx * dx + dy * dy, so a pass down the columns followed by one
    // along the rows gives the exact result. The work buffers fit the longer side and serve both
    // passes.
    for (int x = 0; x < w; ++x) {
        for (int y = 0; y < h; ++y) f[y] = grid[static_cast<std::size_t>(y) * w + x];
        transformLine(f, d, v, z, h);
        for (int y = 0; y < h; ++y) grid[static_cast<std::size_t>(y) * w + x] = d[y];
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) f[x] = grid[static_cast<std::size_t>(y) * w + x];
        transformLine(f, d, v, z, w);
        for (int x = 0; x < w; ++x) grid[static_cast<std::size_t>(y) * w + x] = d[x];
    }
    return grid;
}

}  // namespace

// The extra sample puts the last one on or beyond the far edge: width 10 with cell 4 gives 4
// columns, at 0, 4, 8 and 12. cellSize must be above zero.
DistanceField::DistanceField(const Rect& area, float cellSize)
    : DistanceField({area.x0, area.y0}, cellSize, static_cast<int>(std::ceil(area.width() / cellSize)) + 1,
                    static_cast<int>(std::ceil(area.height() / cellSize)) + 1) {}

// At least two samples each way, because sample() reads a 2 by 2 block.
DistanceField::DistanceField(Vec2 origin, float cellSize, int columns, int rows)
    : origin_(origin),
      cell_(cellSize),
      columns_(std::max(2, columns)),
      rows_(std::max(2, rows)),
      values_(static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_), 1e6f) {}

void DistanceField::fill(const std::function<float(Vec2)>& sdf) {
    for (int y = 0; y < rows_; ++y)
        for (int x = 0; x < columns_; ++x)
            values_[static_cast<std::size_t>(y) * columns_ + x] =
                sdf({origin_.x + static_cast<float>(x) * cell_, origin_.y + static_cast<float>(y) * cell_});
}

void DistanceField::fromCoverage(const std::vector<float>& coverage) {
    const int w = columns_, h = rows_;
    std::vector<char> inside(values_.size(), 0);
    std::vector<char> outside(values_.size(), 1);
    // Coverage uses the grid's own row order. If it is too short, the remaining cells count as
    // outside; surplus values are ignored.
    for (std::size_t i = 0; i < std::min(coverage.size(), values_.size()); ++i) {
        inside[i] = coverage[i] >= 0.5f ? 1 : 0;
        outside[i] = inside[i] != 0 ? 0 : 1;
    }
    const auto toInside = squaredDistance(inside, w, h);
    const auto toOutside = squaredDistance(outside, w, h);
    for (std::size_t i = 0; i < values_.size(); ++i) {
        const double far = inside[i] ? toOutside[i] : toInside[i];
        if (far >= kFar * 0.5) continue;  // no edge at all: keep the far default
        // The edge lies halfway between neighbouring cells, hence the 0.5: cells on either side of
        // it get -0.5 and 0.5 times the cell size.
        const double d = std::sqrt(far) - 0.5;
        values_[i] = static_cast<float>(inside[i] ? -d : d) * cell_;
    }
}

float DistanceField::sample(Vec2 p) const {
    const float cx = std::clamp(p.x, origin_.x, origin_.x + static_cast<float>(columns_ - 1) * cell_);
    const float cy = std::clamp(p.y, origin_.y, origin_.y + static_cast<float>(rows_ - 1) * cell_);
    const float gx = (cx - origin_.x) / cell_, gy = (cy - origin_.y) / cell_;
    // Stopping at the second-last sample keeps the block inside the grid; on the far edge the
    // fraction simply becomes 1.
    const int ix = std::min(static_cast<int>(gx), columns_ - 2),
              iy = std::min(static_cast<int>(gy), rows_ - 2);
    const float fx = gx - static_cast<float>(ix), fy = gy - static_cast<float>(iy);
    const float* row0 = &values_[static_cast<std::size_t>(iy) * columns_ + ix];
    const float* row1 = row0 + columns_;
    const float top = row0[0] + (row0[1] - row0[0]) * fx;
    const float bottom = row1[0] + (row1[1] - row1[0]) * fx;
    // Beyond the grid the straight-line distance to its border is added to the border value, so a
    // point 3 outside an edge value of 2 gives 5.
    const float gap = Vec2{p.x - cx, p.y - cy}.length();
    return top + (bottom - top) * fy + gap;
}

}  // namespace cascade::assetgen
