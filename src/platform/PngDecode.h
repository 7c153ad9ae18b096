#pragma once
// A fast decoder for the kind of PNG file the asset generator writes: 8-bit RGBA, not interlaced. The whole
// stream is inflated at once by libdeflate (two to three times zlib's speed) into the buffer that becomes
// the picture, and the rows are unfiltered in place, so no second full-size buffer is ever held. Native
// builds only: the browser's images (palette PNGs) go through SDL_image.
#include <string>

struct SDL_Surface;

namespace cascade {

// The picture as an SDL_PIXELFORMAT_RGBA32 surface the caller frees. Null for a file of any other kind
// (palette, grey, 16-bit, interlaced, RGB, a critical chunk it does not know), for a damaged one (bad
// checksum, short or overlong data, a side over maxSide) and when memory runs out: the caller then decodes
// it through SDL_image, which says what is wrong. The bytes are used as scratch space.
SDL_Surface* decodeRgbaPng(std::string& bytes, int maxSide = 16384);

}  // namespace cascade
