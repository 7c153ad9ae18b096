#pragma once
// The command line of cascade.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace cascade {

struct Options {
    bool headless = false;
    bool driver = false;
    bool verbose = false;  // every log line on the terminal, not only warnings and errors
    std::optional<uint64_t> seed;
    std::string scene;  // empty: the first scene of the build order, the splash
    std::filesystem::path dataDir;
    std::filesystem::path assetDir;
    int width = 1280, height = 720;
    int frames = -1;  // headless without driver: stop after this many frames (-1: run until asked to quit)
    // Replace the build's links and version (from --config FILE or the command line, which wins).
    std::optional<std::string> privacyUrl, storeUrl, feedbackUrl;
    std::optional<std::string> appVersion;
    // The backend and the location service (defaults: the local server that scripts/run.sh starts).
    std::optional<std::string> backendUrl, locationUrl, flagUrl, passwordSuffix, caFile;
    std::string error;  // set when the command line is not understood

    static Options parse(const std::vector<std::string>& args);
    // Reads a config file of "key = value" lines (# starts a comment): privacy_url, store_url, feedback_url,
    // app_version, backend_url, location_url, flag_url (ending in "/"), password_suffix (one character),
    // ca_file. Fills only what is still unset; sets error on a bad file.
    void readConfig(const std::filesystem::path& file);
    static std::string usage();
};

}  // namespace cascade
