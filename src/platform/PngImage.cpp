#include "platform/PngImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iterator>
#include <utility>

#include "platform/Texture.h"

namespace cascade {

std::optional<PngImage> PngImage::decode(const std::string& bytes) {
    if (bytes.empty()) return std::nullopt;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return std::nullopt;
    if (!IMG_isPNG(stream)) {
        SDL_RWclose(stream);
        return std::nullopt;
    }
    SDL_Surface* surface = IMG_LoadPNG_RW(stream);
    SDL_RWclose(stream);
    if (!surface) return std::nullopt;
    return PngImage(surface);
}

std::optional<PngImage> PngImage::load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return decode(bytes);
}

PngImage::PngImage(PngImage&& other) noexcept : surface_(std::exchange(other.surface_, nullptr)) {}

PngImage& PngImage::operator=(PngImage&& other) noexcept {
    if (this != &other) {
        if (surface_) SDL_FreeSurface(surface_);
        surface_ = std::exchange(other.surface_, nullptr);
    }
    return *this;
}

PngImage::~PngImage() {
    if (surface_) SDL_FreeSurface(surface_);
}

int PngImage::width() const {
    return surface_ ? surface_->w : 0;
}
int PngImage::height() const {
    return surface_ ? surface_->h : 0;
}

bool PngImage::save(const std::filesystem::path& file) const {
    if (!surface_) return false;
    std::filesystem::path temporary = file;
    temporary += ".part";
    if (IMG_SavePNG(surface_, temporary.string().c_str()) != 0) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (!ec) return true;
    std::filesystem::remove(temporary, ec);
    return false;
}

std::shared_ptr<Texture> PngImage::toTexture(std::string name) {
    return Texture::fromSurface(std::move(name), std::exchange(surface_, nullptr));
}

}  // namespace cascade
