#pragma once
// A picture decoded from PNG bytes and written back as a PNG file (SDL2_image).
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

struct SDL_Surface;

namespace cascade {

class Texture;

class PngImage {
public:
    // Decodes PNG bytes; nullopt for anything that is not a PNG or does not decode. A picture whose header
    // claims a side longer than maxSide is refused before anything is allocated for it.
    static std::optional<PngImage> decode(const std::string& bytes, int maxSide = 16384);
    // Reads and decodes a PNG file; nullopt when missing or unreadable.
    static std::optional<PngImage> load(const std::filesystem::path& file);

    PngImage(PngImage&& other) noexcept;
    PngImage& operator=(PngImage&& other) noexcept;
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;
    ~PngImage();

    int width() const;
    int height() const;
    // Writes the picture as a PNG file: to a temporary file beside it, then renamed over it, so a crash
    // never leaves half a file. Returns false (the target untouched) on failure.
    bool save(const std::filesystem::path& file) const;
    // Hands the picture over to a texture (the image is empty afterwards).
    std::shared_ptr<Texture> toTexture(std::string name);

private:
    explicit PngImage(SDL_Surface* surface) : surface_(surface) {}
    SDL_Surface* surface_ = nullptr;
};

}  // namespace cascade
