/*
 * Turns a link into a checked file name, stores the fetched picture under it and later hands it
 * out as a texture. DownAndSaveSprite waits for the request, passes decoding and writing to
 * background work and waits for that outcome; it does not touch the cache. LoadFlagSprite looks in
 * the cache and then for the file, so a flag missing so far appears at the first call after its
 * file is written.
 */
#include "online/FlagFiles.h"

#include "platform/Application.h"
#include "platform/BackgroundWork.h"
#include "platform/Log.h"
#include "platform/PngImage.h"
#include "platform/Texture.h"
#include "platform/WebRequest.h"

namespace cascade {

std::optional<std::string> FlagFiles::FlagName(const std::string& linkOrName) {
    const size_t slash = linkOrName.find_last_of('/');
    std::string name = slash == std::string::npos ? linkOrName : linkOrName.substr(slash + 1);
    if (name.empty() || name.size() > kMaxNameBytes || name[0] == '.') return std::nullopt;
    // The length test comes first because name.size() - 4 would wrap round for shorter names. The
    // part after the last slash is taken whole, so "us.png?x=1" fails on its ending.
    if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0) return std::nullopt;
    for (const char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return std::nullopt;
    }
    return name;
}

std::filesystem::path FlagFiles::PathFlag() {
    return Application::persistentDataPath() / "Flags";
}

bool FlagFiles::CheckExistFile(const std::filesystem::path& pathFile) {
    // With an error_code, a missing path or a failed lookup gives false instead of an exception; a
    // folder gives false too.
    std::error_code ec;
    return std::filesystem::is_regular_file(pathFile, ec);
}

bool FlagFiles::CheckExistFile(const std::filesystem::path& folderPath, const std::string& fileName) {
    return CheckExistFile(folderPath / fileName);
}

namespace {

// What the background work found; `done` is set on the main thread once the rest is final.
struct FlagSave {
    bool picture = false;
    bool saved = false;
    bool done = false;
};

// Kept out of the download routine: lambdas and local classes inside a coroutine body trip the
// reference-parameter check of clang-tidy 16 through their implicit copy constructors.
std::shared_ptr<const FlagSave> saveInBackground(std::string bytes, std::filesystem::path folder,
                                                 std::string file) {
    // Both lambdas share ownership of the outcome, so it outlives a routine that is dropped while
    // waiting.
    auto outcome = std::make_shared<FlagSave>();
    BackgroundWork::run(
        [outcome, bytes = std::move(bytes), folder = std::move(folder), file = std::move(file)] {
            const std::optional<PngImage> picture = PngImage::decode(bytes, FlagFiles::kMaxSide);
            outcome->picture = picture && picture->width() >= 1 && picture->height() >= 1 &&
                               picture->width() <= FlagFiles::kMaxSide &&
                               picture->height() <= FlagFiles::kMaxSide;
            if (!outcome->picture) return;
            std::error_code ec;
            // An error here is not handled on its own; without the folder the save below cannot
            // succeed.
            std::filesystem::create_directories(folder, ec);
            outcome->saved = picture->save(folder / file);
        },
        [outcome] { outcome->done = true; });
    return outcome;
}

}  // namespace

// `url` comes by value because a coroutine keeps such a parameter in its own frame across waits,
// where a reference could dangle.
Routine FlagFiles::DownAndSaveSprite(std::string url) {
    Log::info(url);
    const std::optional<std::string> name = FlagName(url);
    if (!name) {
        Log::warning("Not a flag file name, nothing fetched: " + url);
        co_return;
    }
    auto request = WebRequest::Get(url);
    co_await request->wait();
    if (!request->succeeded()) {
        Log::warning("Flag download failed (" + request->errorText() + "): " + url);
        co_return;
    }
    // Decoding, checking and writing the picture take milliseconds: they run off the main thread.
    const std::filesystem::path folder = PathFlag();
    std::shared_ptr<const FlagSave> outcome = saveInBackground(request->text(), folder, *name);
    // The routine's own pointer keeps the outcome alive while it waits; the awaited condition captures only a
    // plain pointer (g++ 12 destroys a co_await operand's temporaries twice, harmless only for plain copies).
    const FlagSave* waiting = outcome.get();
    co_await WaitUntil{[waiting] { return waiting->done; }};
    if (!outcome->picture) {
        Log::warning("Flag download is not a PNG of at most 1024x1024, not saved: " + url);
    } else {
        Log::info(folder.string());
        if (!outcome->saved) Log::warning("Flag file could not be written: " + (folder / *name).string());
    }
}

bool FlagFiles::SaveTextureToFile(const PngImage& texture, const std::string& fileName) {
    const std::optional<std::string> name = FlagName(fileName);
    // Comparing with the reduced name refuses a folder part: "a/us.png" reduces to "us.png" and is
    // turned away, not saved under the shorter name.
    if (!name || *name != fileName) {
        Log::warning("Not a flag file name, not saved: " + fileName);
        return false;
    }
    const std::filesystem::path folder = PathFlag();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    Log::info(folder.string());
    if (!texture.save(folder / fileName)) {
        Log::warning("Flag file could not be written: " + (folder / fileName).string());
        return false;
    }
    return true;
}

std::optional<PngImage> FlagFiles::LoadSpriteFromFile(const std::string& fileName) {
    const std::optional<std::string> name = FlagName(fileName);
    // The name is checked before a path is built from it.
    if (!name || *name != fileName || !CheckExistFile(PathFlag(), fileName)) return std::nullopt;
    return PngImage::load(PathFlag() / fileName);
}

std::shared_ptr<Texture> FlagFiles::LoadFlagSprite(const std::string& fileName) {
    // operator[] leaves a null entry for a name without a picture, and null means look again. A
    // loaded texture stays for the run, so a newer file under the same name is not read.
    std::shared_ptr<Texture>& entry = FlagSprites()[fileName];
    if (!entry) {
        if (std::optional<PngImage> picture = LoadSpriteFromFile(fileName))
            entry = picture->toTexture(fileName);
    }
    return entry;
}

std::map<std::string, std::shared_ptr<Texture>>& FlagFiles::FlagSprites() {
    static std::map<std::string, std::shared_ptr<Texture>> sprites;
    return sprites;
}

}  // namespace cascade
