#pragma once
// Every image and sound of the game, written under one asset folder.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FontLibrary.h"

namespace cascade::assetgen {

class AssetGenerator {
public:
    AssetGenerator(std::filesystem::path outputDir, const FontLibrary& fonts);

    // Makes every asset, or only those whose resource path starts with one of the prefixes; false when
    // any could not be written.
    bool run(const std::vector<std::string>& prefixes, unsigned threads) const;

private:
    struct Job {
        std::string resourcePath;  // e.g. "Textures/Set/0_1"
        std::string extension;     // ".png" or ".wav"
        std::function<bool(const std::string& file)> make;
    };

    std::vector<Job> jobs() const;

    std::filesystem::path out_;
    const FontLibrary& fonts_;
};

}  // namespace cascade::assetgen
