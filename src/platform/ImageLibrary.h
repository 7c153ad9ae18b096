#pragma once
// SDL2_image, for the pictures the game's own PNG decoder does not read (downloaded flags of any PNG kind,
// damaged files) and for writing PNG files (screenshots, saved flags). The generated art never needs it, so
// on the desktop it is loaded with dlopen the first time a picture does: it and the libraries under it
// (JPEG, TIFF, WebP and theirs) stay out of a start that never meets such a picture. The browser links it.
// A failure to load it is reported as a failed read or write, with the reason in SDL_GetError.
struct SDL_RWops;
struct SDL_Surface;

namespace cascade::ImageLibrary {

// IMG_Load: the picture in a file of any format SDL2_image reads; null on failure.
SDL_Surface* load(const char* file);
// IMG_isPNG: whether the stream starts as a PNG does (the stream's position is kept).
bool isPng(SDL_RWops* stream);
// IMG_LoadPNG_RW: the PNG picture read from the stream (not closed); null on failure.
SDL_Surface* loadPng(SDL_RWops* stream);
// IMG_SavePNG: writes the surface as a PNG file; false on failure.
bool savePng(SDL_Surface* surface, const char* file);

}  // namespace cascade::ImageLibrary
