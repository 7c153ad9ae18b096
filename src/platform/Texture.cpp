#include "platform/Texture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>
#include <cstddef>
#include <map>
#include <thread>
#include <unordered_set>

#include "platform/Assets.h"
#include "platform/Log.h"

namespace cascade {
namespace {

// Halves a 32-bit RGBA surface with a 2x2 box filter on premultiplied colour, so edges don't darken.
SDL_Surface* halve(SDL_Surface* src) {
    const int w = std::max(1, src->w / 2), h = std::max(1, src->h / 2);
    SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!dst) return nullptr;
    const auto* s = static_cast<const Uint8*>(src->pixels);
    auto* d = static_cast<Uint8*>(dst->pixels);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int dy = 0; dy < 2; ++dy) {
                for (int dx = 0; dx < 2; ++dx) {
                    const int sx = std::min(src->w - 1, 2 * x + dx), sy = std::min(src->h - 1, 2 * y + dy);
                    const Uint8* p =
                        s + static_cast<std::ptrdiff_t>(sy) * src->pitch + std::ptrdiff_t{4} * sx;
                    const float a = p[3] / 255.f;
                    acc[0] += p[0] * a;
                    acc[1] += p[1] * a;
                    acc[2] += p[2] * a;
                    acc[3] += a;
                }
            }
            Uint8* q = d + static_cast<std::ptrdiff_t>(y) * dst->pitch + std::ptrdiff_t{4} * x;
            const float a = acc[3] / 4;
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<Uint8>(a > 0 ? std::min(255.f, acc[c] / acc[3]) : 0);
            q[3] = static_cast<Uint8>(std::lround(a * 255.f));
        }
    }
    return dst;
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

// A PNG file's pixels as RGBA; null when it cannot be read (SDL_GetError says why).
SDL_Surface* decodeFile(const std::filesystem::path& file) {
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    if (!loaded) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    return rgba;
}

// The background decoding of TextureCache::decodeAhead. Only the main thread touches this; the worker writes
// only its own results, which the main thread reads after joining it.
struct DecodedAhead {
    std::thread worker;
    std::vector<std::pair<std::string, SDL_Surface*>> results;  // filled by the worker
    std::map<std::string, SDL_Surface*> waiting;                // taken over from results, not used yet

    void join() {
        if (!worker.joinable()) return;
        worker.join();
        for (auto& [path, surface] : results)
            if (surface) waiting.emplace(path, surface);
        results.clear();
    }
    SDL_Surface* take(const std::string& path) {
        join();
        const auto it = waiting.find(path);
        if (it == waiting.end()) return nullptr;
        SDL_Surface* surface = it->second;
        waiting.erase(it);
        return surface;
    }
    ~DecodedAhead() {
        join();
        for (auto& [path, surface] : waiting) SDL_FreeSurface(surface);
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
    if (SDL_Surface* pixels = decodedAhead().take(name_)) {
        adopt(pixels);
        return;
    }
    const auto file = Assets::resolve(name_, ".png");
    if (!file) {
        Log::error("Image not found: " + name_);
        return;
    }
    SDL_Surface* pixels = decodeFile(*file);
    if (!pixels) {
        Log::error("Image could not be read: " + file->string() + ": " + IMG_GetError());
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
    uploadedFor_ = nullptr;
    withUploads().erase(this);
}

void Texture::releaseAllUploads() {
    // Each release takes its texture out of the set.
    auto& textures = withUploads();
    while (!textures.empty()) (*textures.begin())->releaseUploads();
}

SDL_Texture* Texture::forSize(SDL_Renderer* renderer, float pixelWidth) {
    if (!valid() || !renderer) return nullptr;
    if (uploadedFor_ != renderer) {
        releaseUploads();
        uploadedFor_ = renderer;
        withUploads().insert(this);
        // Halved copies down to the first one under 64 pixels on a side; each is made when first drawn.
        size_t count = 1;
        for (int w = width_, h = height_; w >= 64 && h >= 64; w = std::max(1, w / 2), h = std::max(1, h / 2))
            ++count;
        levels_.assign(count, nullptr);
    }
    // The smallest level that is still at least as wide as the target, so downscaling stays below 2:1.
    size_t best = 0;
    float w = static_cast<float>(width_);
    for (size_t i = 1; i < levels_.size(); ++i) {
        w /= 2;
        if (w + 0.5f < pixelWidth) break;
        best = i;
    }
    if (!levels_[best]) {
        if (!surface_) readFile();
        levels_[best] = upload(renderer, best);
        // The renderer keeps its own copy, so an image from a file lets go of its pixels (a card face's
        // would otherwise stay in memory twice); a level not made yet reads the file again.
        if (fromFile_ && surface_) {
            SDL_FreeSurface(surface_);
            surface_ = nullptr;
        }
    }
    return levels_[best];
}

SDL_Texture* Texture::upload(SDL_Renderer* renderer, size_t level) const {
    SDL_Surface* pixels = surface_;
    if (!pixels) return nullptr;
    for (size_t i = 0; i < level && pixels; ++i) {
        SDL_Surface* next = halve(pixels);
        if (pixels != surface_) SDL_FreeSurface(pixels);
        pixels = next;
    }
    if (!pixels) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(renderer, pixels);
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

void TextureCache::decodeAhead(const std::vector<std::string>& resourcePaths) {
    DecodedAhead& ahead = decodedAhead();
    ahead.join();
    std::vector<std::filesystem::path> files;
    for (const auto& path : resourcePaths) {
        if (const auto file = Assets::resolve(path, ".png")) {
            ahead.results.emplace_back(path, nullptr);
            files.push_back(*file);
        }
    }
    // A file that does not decode is left out; its first use reads it again and logs why.
    ahead.worker = std::thread([&results = ahead.results, files = std::move(files)] {
        for (size_t i = 0; i < files.size(); ++i) results[i].second = decodeFile(files[i]);
    });
}

void TextureCache::finishDecodingAhead() {
    decodedAhead().join();
}

}  // namespace cascade
