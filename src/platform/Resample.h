#pragma once
// Resampling of 32-bit RGBA surfaces (SDL_PIXELFORMAT_RGBA32): the halved copies an image is drawn from at
// small sizes, and copies at an exact size. Written for speed (a large image's copies are a good part of
// start-up) with the same results, pixel for pixel, as the plain loops they replaced.
struct SDL_Surface;

namespace cascade {

// Halves a surface with a 2x2 box filter on premultiplied colour, so edges don't darken: the colour is the
// alpha-weighted mean (truncated), the alpha the rounded mean, both in float as the levels were always made.
// Null when the copy cannot be allocated.
SDL_Surface* halve(const SDL_Surface* src);

// Resamples a surface to width x height with a bilinear filter in 8-bit fixed point, sampling at the
// positions a GPU's linear filter does (pixel centres mapped onto the source, edges clamped). Sets opaque
// when every source pixel is. Null when the copy cannot be allocated.
SDL_Surface* resample(const SDL_Surface* src, int width, int height, bool& opaque);

}  // namespace cascade
