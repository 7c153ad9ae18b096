#pragma once
// Images by resource path ("Textures/Set/0_1" -> assets/Textures/Set/0_1.png), decoded on first use. Drawn
// through a chain of halved copies so that large art drawn small stays smooth; each copy is made and uploaded
// to the renderer when a draw first needs it, after which the decoded pixels of a file are let go.
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;
struct SDL_Surface;
struct SDL_Renderer;

namespace cascade {

class Texture {
public:
    explicit Texture(std::string resourcePath);
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& name() const { return name_; }
    // Pixel size (decodes the file when not done yet); 0 x 0 for a missing file.
    int width();
    int height();
    bool valid();
    // The uploaded copy best suited to draw at about this many pixels wide (null when missing).
    SDL_Texture* forSize(SDL_Renderer* renderer, float pixelWidth);
    // A copy of the whole image resampled to exactly this many pixels (bilinear from the halved level a
    // filtered draw of that width uses, sampled where a GPU's linear filter samples), uploaded to be drawn
    // pixel for pixel, which costs a software rasteriser far less than filtering every frame. One such copy
    // is kept and made again when another size is asked for. Null when missing.
    SDL_Texture* atSize(SDL_Renderer* renderer, int width, int height);
    // Whether every pixel of the image is opaque (known once a copy at a size has been made).
    bool opaque() const { return opaque_; }
    bool hasUploads() const { return !levels_.empty(); }
    void releaseUploads();
    // Releases the uploads of every live texture, cached or generated; the renderer calls it before it goes
    // away, since its textures die with it.
    static void releaseAllUploads();

    // Builds a texture from a surface the caller made (takes ownership); used for generated images.
    static std::shared_ptr<Texture> fromSurface(std::string name, SDL_Surface* surface);

private:
    void decode();
    void readFile();
    void adopt(SDL_Surface* rgba);
    // Halves the decoded image `level` times and uploads the result (null on failure).
    SDL_Texture* upload(SDL_Renderer* renderer, size_t level) const;
    // Makes the renderer the one the uploads belong to, dropping those made for another.
    void bindTo(SDL_Renderer* renderer);
    // The decoded pixels, read from the file again when they were let go; null when missing.
    SDL_Surface* pixels();
    // Lets go of the decoded pixels of an image from a file once the renderer holds what it needs.
    void dropPixels();
    std::string name_;
    bool decoded_ = false;
    bool fromFile_ = false;  // its pixels can be read again, so they are dropped once uploaded
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* uploadedFor_ = nullptr;
    std::vector<SDL_Texture*> levels_;  // level 0 = full size; null until first drawn
    SDL_Texture* sized_ = nullptr;      // the copy atSize made, sizedWidth_ x sizedHeight_
    int sizedWidth_ = 0, sizedHeight_ = 0;
    bool opaque_ = false;
    int width_ = 0, height_ = 0;
};

class TextureCache {
public:
    // The texture of a resource path, loaded once per run; a missing file is logged once and draws nothing.
    static std::shared_ptr<Texture> get(const std::string& resourcePath);
    // Every image directly in a resource folder, in name order.
    static std::vector<std::shared_ptr<Texture>> getFolder(const std::string& resourceFolder);
    static int loadedCount();

    // An image to decode ahead, and the size it will be drawn at pixel for pixel (Texture::atSize), whose
    // copy is then made ahead too; 0 x 0 for none.
    struct Ahead {
        std::string resourcePath;
        int width = 0, height = 0;
    };
    // Starts decoding these images on a background thread, so that their decoding overlaps whatever the
    // caller does next (opening the window, other images). The first of them needed afterwards waits for
    // the thread and takes the ones it decoded; every other image is decoded on the spot meanwhile (and
    // waits for the thread only if SDL_image must read it, so that library is never used by two threads at
    // once): the pixels are the same either way. A copy made ahead for a size that is not the one drawn is
    // dropped.
    static void decodeAhead(const std::vector<Ahead>& images);
    // Whether that thread has this image and has not been waited for yet.
    static bool decodingAhead(const std::string& resourcePath);
    // Waits for that thread; the app calls it before it shuts down.
    static void finishDecodingAhead();
};

}  // namespace cascade
