#pragma once
// Resource paths ("Textures/Set/0_1", "Sound/Drop/True") resolved against the generated asset folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cascade::Assets {

// The asset folder: set at start-up (default: "assets" next to the executable).
void setRoot(const std::filesystem::path& root);
const std::filesystem::path& root();

// The file for a resource path with the given extension (".png", ".wav"): the file itself when it exists,
// otherwise the first such file (in name order) inside the folder of that name; nullopt when neither exists.
std::optional<std::filesystem::path> resolve(const std::string& resourcePath, const std::string& extension);

// The resource paths of every file with the extension directly inside a resource folder, in name order.
std::vector<std::string> listFolder(const std::string& resourceFolder, const std::string& extension);

}  // namespace cascade::Assets
