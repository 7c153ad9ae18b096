#pragma once
// A signed distance sampled on a regular grid and read back with bilinear filtering.
#include <functional>
#include <vector>

#include "Rect.h"
#include "Vec2.h"

namespace cascade::assetgen {

class DistanceField {
public:
    // Grid points cover area (inclusive) every cellSize pixels.
    DistanceField(const Rect& area, float cellSize);
    // columns x rows grid points, the first at origin, cellSize apart.
    DistanceField(Vec2 origin, float cellSize, int columns, int rows);

    void fill(const std::function<float(Vec2)>& sdf);
    // Builds the field from a coverage mask (row-major, 0..1, columns x rows) whose pixel centres are the
    // grid points; distances come from an exact Euclidean transform of the half-coverage boundary.
    void fromCoverage(const std::vector<float>& coverage);

    // Beyond the grid the distance grows by the gap to the grid, which keeps glows around the edge correct.
    float sample(Vec2 p) const;

private:
    Vec2 origin_;
    float cell_;
    int columns_;
    int rows_;
    std::vector<float> values_;
};

}  // namespace cascade::assetgen
