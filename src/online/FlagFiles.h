#pragma once
// The flag pictures of the players, kept as PNG files in the folder "Flags" of the app's data folder and
// as images in memory once loaded.
//
// Flag file names come from the network (the location answer, other players' records), so every name is
// reduced to a plain file name first (FlagName); anything else counts as no flag: nothing is fetched, read
// or written, and no path outside "Flags" is ever touched. A download is saved only when it is a PNG of a
// sensible size, through a temporary file and a rename, so a crash never leaves a broken flag file.
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/PngImage.h"
#include "platform/Routine.h"

namespace cascade {

class Texture;

class FlagFiles {
public:
    static constexpr int kMaxSide = 1024;
    static constexpr size_t kMaxNameBytes = 64;

    // The last part of a link or path ("…/flags/us.png" -> "us.png") when it is a safe flag file name:
    // letters, digits, ".", "_", "-", ending ".png", no leading dot, at most 64 bytes. nullopt otherwise.
    static std::optional<std::string> FlagName(const std::string& linkOrName);

    // The folder "Flags" inside the app's data folder.
    static std::filesystem::path PathFlag();
    static bool CheckExistFile(const std::filesystem::path& pathFile);
    static bool CheckExistFile(const std::filesystem::path& folderPath, const std::string& fileName);

    // Downloads one flag picture and saves it under the last part of the link, as a timed routine.
    static Routine DownAndSaveSprite(std::string url);
    // Writes a picture into PathFlag as fileName (a safe flag name); false when it was not written.
    static bool SaveTextureToFile(const PngImage& texture, const std::string& fileName);
    static std::optional<PngImage> LoadSpriteFromFile(const std::string& fileName);
    // The image of a flag file, decoded once per run; null while the file is missing (looked for again on
    // the next call).
    static std::shared_ptr<Texture> LoadFlagSprite(const std::string& fileName);

private:
    static std::map<std::string, std::shared_ptr<Texture>>& FlagSprites();
};

}  // namespace cascade
