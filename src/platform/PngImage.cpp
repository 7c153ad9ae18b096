/*
 * Decodes PNG bytes into one SDL surface, which the object owns until it is freed, moved on or
 * handed to a texture. Bytes pass a check of the header's sides, then a format check, and only
 * then the decoder. Saving goes through a ".part" file. An object without a surface reports size 0
 * by 0 and refuses to save.
 */
#include "platform/PngImage.h"

#include <SDL.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <utility>

#include "platform/ImageLibrary.h"
#include "platform/Texture.h"

namespace cascade {

namespace {

// The width and height of the IHDR chunk, which follows the 8-byte signature.
bool headerFits(const std::string& bytes, int maxSide) {
    // 24 bytes reach to the end of the height: signature 8, chunk length 4, "IHDR" 4, width 4,
    // height 4.
    if (bytes.size() < 24 || bytes.compare(12, 4, "IHDR") != 0) return false;
    const auto number = [&bytes](size_t at) {
        uint32_t value = 0;
        // Big-endian: the bytes 0, 0, 4, 0 give 1024. Without the cast, a byte above 127 could be
        // sign-extended.
        for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
        return value;
    };
    // Compared unsigned, so a side of 0xFFFFFFFF counts as huge, not as -1.
    return number(16) <= static_cast<uint32_t>(maxSide) && number(20) <= static_cast<uint32_t>(maxSide);
}

}  // namespace

std::optional<PngImage> PngImage::decode(const std::string& bytes, int maxSide) {
    if (!headerFits(bytes, maxSide)) return std::nullopt;
    SDL_RWops* stream = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!stream) return std::nullopt;
    if (!ImageLibrary::isPng(stream)) {
        SDL_RWclose(stream);
        return std::nullopt;
    }
    SDL_Surface* surface = ImageLibrary::loadPng(stream);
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
    if (!ImageLibrary::savePng(surface_, temporary.string().c_str())) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    // With an error code the rename reports failure instead of throwing, so the temporary file can
    // still be removed.
    std::error_code ec;
    std::filesystem::rename(temporary, file, ec);
    if (!ec) return true;
    std::filesystem::remove(temporary, ec);
    return false;
}

std::shared_ptr<Texture> PngImage::toTexture(std::string name) {
    // Emptying surface_ here keeps the destructor from freeing a surface that was given away.
    return Texture::fromSurface(std::move(name), std::exchange(surface_, nullptr));
}

}  // namespace cascade
