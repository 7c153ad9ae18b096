#include "platform/Texture.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "platform/Assets.h"
#include "platform/ImageLibrary.h"
#include "platform/Log.h"
#include "platform/PngDecode.h"
#include "platform/Resample.h"

namespace cascade {
namespace {

// A texture of an image's pixels. SDL's software renderer converts an image whose channels come in another
// order than the pixels it draws into (a window's are XRGB, images RGBA) at every draw, through a blend
// several times slower than the one for images in the same order: for a window it draws into, the image is
// uploaded in the window's order, and an opaque one in the window's very format, which is drawn by copying.
SDL_Texture* textureFrom(SDL_Renderer* renderer, SDL_Surface* rgba, bool opaque = false) {
    SDL_RendererInfo info;
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    if (window && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
        const Uint32 shown = SDL_GetWindowPixelFormat(window);
        if (shown == SDL_PIXELFORMAT_RGB888 || shown == SDL_PIXELFORMAT_ARGB8888) {
            const Uint32 format = opaque ? shown : static_cast<Uint32>(SDL_PIXELFORMAT_ARGB8888);
            if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(rgba, format, 0)) {
                SDL_Texture* texture = SDL_CreateTextureFromSurface(renderer, converted);
                SDL_FreeSurface(converted);
                return texture;
            }
        }
    }
    return SDL_CreateTextureFromSurface(renderer, rgba);
}

// How many halved copies an image has: down to the first one under 64 pixels on a side.
size_t levelCount(int width, int height) {
    size_t count = 1;
    for (int w = width, h = height; w >= 64 && h >= 64; w = std::max(1, w / 2), h = std::max(1, h / 2))
        ++count;
    return count;
}

// The smallest level that is still at least as wide as the target, so downscaling stays below 2:1.
size_t levelFor(int width, int height, float pixelWidth) {
    size_t best = 0;
    float w = static_cast<float>(width);
    for (size_t i = 1; i < levelCount(width, height); ++i) {
        w /= 2;
        if (w + 0.5f < pixelWidth) break;
        best = i;
    }
    return best;
}

// The image halved `level` times: the image itself for 0, otherwise a surface the caller frees.
SDL_Surface* halved(SDL_Surface* image, size_t level) {
    SDL_Surface* pixels = image;
    for (size_t i = 0; i < level && pixels; ++i) {
        SDL_Surface* next = halve(pixels);
        if (pixels != image) SDL_FreeSurface(pixels);
        pixels = next;
    }
    return pixels;
}

// The copy Texture::atSize draws: resampled from the level a filtered draw of that width uses, so a small
// copy keeps the detail such a draw shows.
SDL_Surface* sizedCopy(SDL_Surface* image, int width, int height, bool& opaque) {
    SDL_Surface* level = halved(image, levelFor(image->w, image->h, static_cast<float>(width)));
    SDL_Surface* copy = level ? resample(level, width, height, opaque) : nullptr;
    if (level != image) SDL_FreeSurface(level);
    return copy;
}

// Every texture that holds uploaded copies. Never destroyed: textures kept in statics (the cache below, the
// renderer's plain white) die at exit in no fixed order relative to the display, and each one still leaves
// this set when it goes.
std::unordered_set<Texture*>& withUploads() {
    static auto* textures = new std::unordered_set<Texture*>;
    return *textures;
}

std::map<std::string, std::shared_ptr<Texture>>& cache() {
    static std::map<std::string, std::shared_ptr<Texture>> textures;
    return textures;
}

// A PNG file's pixels as RGBA; null when it cannot be read (SDL_GetError says why). The generator's files
// take the fast decoder; anything else (a palette image, a damaged file) is read again by SDL_image, after
// beforeImageLibrary.
SDL_Surface* decodeFile(const std::filesystem::path& file,
                        const std::function<void()>& beforeImageLibrary = {}) {
#ifndef __EMSCRIPTEN__
    {
        std::error_code ec;
        const auto size = std::filesystem::file_size(file, ec);
        std::ifstream in(file, std::ios::binary);
        if (std::string bytes(ec ? 0 : static_cast<size_t>(size), '\0');
            !ec && in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            if (SDL_Surface* decoded = decodeRgbaPng(bytes)) return decoded;
    }
#endif
    if (beforeImageLibrary) beforeImageLibrary();
    SDL_Surface* loaded = ImageLibrary::load(file.string().c_str());
    if (!loaded || loaded->format->format == SDL_PIXELFORMAT_RGBA32) return loaded;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

// The background decoding of TextureCache::decodeAhead. Only the main thread touches this; the worker writes
// only its own results' pixels, which the main thread reads after joining it. An image the worker does not
// decode is read without waiting for it (the fast decoder runs on any thread; SDL_image waits).
struct DecodedAhead {
    struct Result {
        TextureCache::Ahead image;
        std::filesystem::path file;
        SDL_Surface* pixels = nullptr;
        SDL_Surface* sized = nullptr;  // the copy at image.width x image.height, when asked for
        bool opaque = false;
        // With a copy made, the decoded pixels are let go (read again when a draw needs them); their size
        // until a texture takes it.
        int fullWidth = 0, fullHeight = 0;
    };
    std::thread worker;
    std::vector<Result> results;            // filled by the worker
    std::map<std::string, Result> waiting;  // taken over from results once joined, not used yet

    void join() {
        if (!worker.joinable()) return;
        worker.join();
        for (Result& result : results)
            if (result.pixels || result.sized) waiting.emplace(result.image.resourcePath, result);
        results.clear();
    }
    // Whether the worker, not yet joined, has this image.
    bool decoding(const std::string& path) const {
        return worker.joinable() && std::any_of(results.begin(), results.end(), [&](const Result& result) {
                   return result.image.resourcePath == path;
               });
    }
    // The decoded pixels (null when none are waiting); when only a copy was kept, its image's size instead,
    // once.
    SDL_Surface* take(const std::string& path, int& width, int& height) {
        if (decoding(path)) join();
        const auto it = waiting.find(path);
        if (it == waiting.end()) return nullptr;
        width = std::exchange(it->second.fullWidth, 0);
        height = std::exchange(it->second.fullHeight, 0);
        return std::exchange(it->second.pixels, nullptr);
    }
    // The copy made ahead for this size (null when none was, or for another size); sets opaque with it.
    SDL_Surface* takeSized(const std::string& path, int width, int height, bool& opaque) {
        if (decoding(path)) join();
        const auto it = waiting.find(path);
        if (it == waiting.end() || it->second.sized == nullptr) return nullptr;
        SDL_Surface* sized = std::exchange(it->second.sized, nullptr);
        if (it->second.image.width == width && it->second.image.height == height) {
            opaque = it->second.opaque;
            return sized;
        }
        SDL_FreeSurface(sized);
        return nullptr;
    }
    ~DecodedAhead() {
        join();
        for (auto& [path, result] : waiting) {
            if (result.pixels) SDL_FreeSurface(result.pixels);
            if (result.sized) SDL_FreeSurface(result.sized);
        }
    }
};

DecodedAhead& decodedAhead() {
    static DecodedAhead ahead;
    return ahead;
}

}  // namespace

Texture::Texture(std::string resourcePath) : name_(std::move(resourcePath)) {}

Texture::~Texture() {
    releaseUploads();
    if (surface_) SDL_FreeSurface(surface_);
}

std::shared_ptr<Texture> Texture::fromSurface(std::string name, SDL_Surface* surface) {
    auto texture = std::make_shared<Texture>(std::move(name));
    texture->decoded_ = true;
    if (surface) {
        texture->adopt(SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(surface);
    }
    return texture;
}

void Texture::decode() {
    if (decoded_) return;
    decoded_ = true;
    fromFile_ = true;
    readFile();
}

void Texture::readFile() {
    int width = 0, height = 0;
    if (SDL_Surface* pixels = decodedAhead().take(name_, width, height)) {
        adopt(pixels);
        return;
    }
    if (width > 0 && height > 0) {
        // Only the copy at its drawn size was kept ahead; a draw at another size reads the file.
        width_ = width;
        height_ = height;
        return;
    }
    const auto file = Assets::resolve(name_, ".png");
    if (!file) {
        Log::error("Image not found: " + name_);
        return;
    }
    SDL_Surface* pixels = decodeFile(*file, [] { decodedAhead().join(); });
    if (!pixels) {
        Log::error("Image could not be read: " + file->string() + ": " + SDL_GetError());
        return;
    }
    adopt(pixels);
}

void Texture::adopt(SDL_Surface* rgba) {
    surface_ = rgba;
    if (!surface_) return;
    width_ = surface_->w;
    height_ = surface_->h;
}

int Texture::width() {
    decode();
    return width_;
}

int Texture::height() {
    decode();
    return height_;
}

bool Texture::valid() {
    decode();
    return width_ > 0 && height_ > 0;
}

void Texture::releaseUploads() {
    for (SDL_Texture* t : levels_)
        if (t) SDL_DestroyTexture(t);
    levels_.clear();
    if (sized_) SDL_DestroyTexture(sized_);
    sized_ = nullptr;
    uploadedFor_ = nullptr;
    withUploads().erase(this);
}

void Texture::releaseAllUploads() {
    // Each release takes its texture out of the set.
    auto& textures = withUploads();
    while (!textures.empty()) (*textures.begin())->releaseUploads();
}

void Texture::bindTo(SDL_Renderer* renderer) {
    if (uploadedFor_ == renderer) return;
    releaseUploads();
    uploadedFor_ = renderer;
    withUploads().insert(this);
    // Each halved copy is made when first drawn.
    levels_.assign(levelCount(width_, height_), nullptr);
}

SDL_Surface* Texture::pixels() {
    if (!surface_) readFile();
    return surface_;
}

void Texture::dropPixels() {
    // The renderer keeps its own copy, so an image from a file lets go of its pixels (a card face's would
    // otherwise stay in memory twice); a copy not made yet reads the file again.
    if (fromFile_ && surface_) {
        SDL_FreeSurface(surface_);
        surface_ = nullptr;
    }
}

SDL_Texture* Texture::forSize(SDL_Renderer* renderer, float pixelWidth) {
    if (!valid() || !renderer) return nullptr;
    bindTo(renderer);
    const size_t best = levelFor(width_, height_, pixelWidth);
    if (!levels_[best]) {
        pixels();
        levels_[best] = upload(renderer, best);
        dropPixels();
    }
    return levels_[best];
}

SDL_Texture* Texture::atSize(SDL_Renderer* renderer, int width, int height) {
    if (!valid() || !renderer || width < 1 || height < 1) return nullptr;
    bindTo(renderer);
    if (sized_ && sizedWidth_ == width && sizedHeight_ == height) return sized_;
    if (sized_) SDL_DestroyTexture(sized_);
    sized_ = nullptr;
    SDL_Surface* copy = decodedAhead().takeSized(name_, width, height, opaque_);
    if (!copy && pixels()) copy = sizedCopy(surface_, width, height, opaque_);
    dropPixels();
    if (!copy) return nullptr;
    sized_ = textureFrom(renderer, copy, opaque_);
    SDL_FreeSurface(copy);
    if (!sized_) return nullptr;
    // Drawn pixel for pixel: the nearest pixel is the exact one, and needs no filtering.
    SDL_SetTextureScaleMode(sized_, SDL_ScaleModeNearest);
    sizedWidth_ = width;
    sizedHeight_ = height;
    return sized_;
}

SDL_Texture* Texture::upload(SDL_Renderer* renderer, size_t level) const {
    SDL_Surface* pixels = surface_ ? halved(surface_, level) : nullptr;
    if (!pixels) return nullptr;
    SDL_Texture* t = textureFrom(renderer, pixels);
    if (pixels != surface_) SDL_FreeSurface(pixels);
    if (!t) return nullptr;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

std::shared_ptr<Texture> TextureCache::get(const std::string& resourcePath) {
    auto& textures = cache();
    auto it = textures.find(resourcePath);
    if (it != textures.end()) return it->second;
    auto texture = std::make_shared<Texture>(resourcePath);
    textures.emplace(resourcePath, texture);
    return texture;
}

std::vector<std::shared_ptr<Texture>> TextureCache::getFolder(const std::string& resourceFolder) {
    std::vector<std::shared_ptr<Texture>> out;
    for (const auto& path : Assets::listFolder(resourceFolder, ".png")) out.push_back(get(path));
    return out;
}

int TextureCache::loadedCount() {
    return static_cast<int>(cache().size());
}

void TextureCache::decodeAhead(const std::vector<Ahead>& images) {
    DecodedAhead& ahead = decodedAhead();
    ahead.join();
    for (const Ahead& image : images)
        if (const auto file = Assets::resolve(image.resourcePath, ".png"))
            ahead.results.push_back({image, *file});
    // A file that does not decode is left out; its first use reads it again and logs why.
    ahead.worker = std::thread([&results = ahead.results] {
        for (DecodedAhead::Result& result : results) {
            result.pixels = decodeFile(result.file);
            if (result.pixels && result.image.width > 0 && result.image.height > 0)
                result.sized =
                    sizedCopy(result.pixels, result.image.width, result.image.height, result.opaque);
            if (result.sized) {
                result.fullWidth = result.pixels->w;
                result.fullHeight = result.pixels->h;
                SDL_FreeSurface(std::exchange(result.pixels, nullptr));
            }
        }
    });
}

bool TextureCache::decodingAhead(const std::string& resourcePath) {
    return decodedAhead().decoding(resourcePath);
}

void TextureCache::finishDecodingAhead() {
    decodedAhead().join();
}

}  // namespace cascade
