#include "app/Options.h"

#include <cstdlib>
#include <limits>

namespace cascade {
namespace {

std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "cascade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "cascade";
    return std::filesystem::current_path() / "cascade-data";
}

bool parseInt(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

}  // namespace

std::string Options::usage() {
    return "usage: cascade [--headless] [--driver] [--seed N] [--scene NAME] [--data-dir DIR] [--assets DIR]\n"
           "               [--size WIDTHxHEIGHT] [--frames N]\n";
}

Options Options::parse(const std::vector<std::string>& args) {
    Options o;
    o.dataDir = defaultDataDir();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                o.error = "missing value after " + a;
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        long long n = 0;
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--driver") {
            o.driver = true;
            o.headless = true;
        } else if (a == "--seed") {
            if (!value(v)) break;
            if (!parseInt(v, 0, std::numeric_limits<long long>::max(), n)) o.error = "--seed needs a non-negative integer";
            o.seed = static_cast<uint64_t>(n);
        } else if (a == "--scene") {
            if (!value(o.scene)) break;
        } else if (a == "--data-dir") {
            if (!value(v)) break;
            o.dataDir = v;
        } else if (a == "--assets") {
            if (!value(v)) break;
            o.assetDir = v;
        } else if (a == "--size") {
            if (!value(v)) break;
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), 64, 16384, w) || !parseInt(v.substr(x + 1), 64, 16384, h))
                o.error = "--size needs WIDTHxHEIGHT, e.g. 1280x720";
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--frames") {
            if (!value(v)) break;
            if (!parseInt(v, 0, 1'000'000'000, n)) o.error = "--frames needs a non-negative integer";
            o.frames = static_cast<int>(n);
        } else {
            o.error = "unknown option " + a;
        }
        if (!o.error.empty()) break;
    }
    return o;
}

}  // namespace cascade
