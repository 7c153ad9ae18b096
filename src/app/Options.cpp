/*
 * Turns the command line, and a config file if one is named, into one Options value. The arguments
 * are walked once and stop at the first error; the config file is read last and fills only fields
 * still unset, which is how the command line wins. Both sources pass their link and version values
 * through the same check, so they accept the same texts. Failures are reported through the error
 * field, so a caller must look at it before using the rest.
 */
#include "app/Options.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>

#include "platform/Application.h"

namespace cascade {
namespace {

// The first variable that is set and not empty decides: HOME=/home/me without XDG_DATA_HOME gives
// /home/me/.local/share/cascade. With neither, the folder lies under the current directory and so
// depends on where the program is started. Nothing is created here.
std::filesystem::path defaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "cascade";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "share" / "cascade";
    return std::filesystem::current_path() / "cascade-data";
}

// Accepts a decimal number within min..max, both included, and leaves out untouched on failure, so
// callers keep the value they initialised.
bool parseInt(const std::string& text, long long min, long long max, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so an old value would
    // otherwise look like a failure.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The end pointer must have reached the terminator: "12x" stops at the x and is refused,
    // although 12 was parsed.
    if (errno != 0 || *end != '\0' || v < min || v > max) return false;
    out = v;
    return true;
}

std::string trim(const std::string& text) {
    // Stripping \r as well lets files with Windows line ends work, as getline leaves that
    // character on the line.
    const size_t from = text.find_first_not_of(" \t\r");
    // Text of blanks only has no first character to keep; returning here keeps npos out of the
    // substr below. For "  a b " the first kept index is 2 and the last 4, so 3 characters remain.
    if (from == std::string::npos) return {};
    return text.substr(from, text.find_last_not_of(" \t\r") - from + 1);
}

// Checks one link or version value; returns an error text, empty when fine.
std::string checkValue(const std::string& key, const std::string& value) {
    if (key == "app_version") {
        return value.empty() || value.size() > 64 ? "app_version needs 1 to 64 characters" : "";
    }
    if (key == "password_suffix") {
        // Counts characters, not bytes, in UTF-8: continuation bytes have the form 10xxxxxx and
        // are skipped. "é" is C3 A9; C3 masked with C0 gives C0 and counts, A9 gives 80 and does
        // not, so the count is 1. A combining mark counts as a character of its own.
        const bool oneCharacter = !value.empty() && std::count_if(value.begin(), value.end(), [](char c) {
                                                        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                                                    }) == 1;
        return oneCharacter ? "" : "password_suffix needs exactly one character";
    }
    if (key == "ca_file") return value.empty() ? "ca_file needs a file name" : "";
    // Only the missing slash is caught here; a value that ends in one still goes on to the general
    // link check below.
    if (key == "flag_url" && (value.empty() || value.back() != '/'))
        return "flag_url needs an http:// or https:// link ending in /";
    // Every key not handled above is treated as a link, so a new key that is not a link needs its
    // own branch before this line. Unknown keys have to be refused by the caller.
    return Application::isOpenableLink(value) ? ""
                                              : key + " needs an http:// or https:// link without spaces";
}

}  // namespace

void Options::readConfig(const std::filesystem::path& file) {
    constexpr std::uintmax_t kMaxBytes = std::uintmax_t{64} * 1024;
    std::error_code ec;
    // The overload with an error code reports a missing or unreadable file through ec instead of
    // throwing, so it ends up in the error text like other failures.
    const auto size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = "config file " + file.string() + " cannot be read: " + ec.message();
        return;
    }
    if (size > kMaxBytes) {
        error = "config file " + file.string() + " is larger than 64 KiB";
        return;
    }
    std::ifstream in(file);
    if (!in) {
        error = "config file " + file.string() + " cannot be opened";
        return;
    }
    // Maps each accepted key to the member it fills. The pointers refer to this object, so the map
    // is built per call and cannot be static. A new key also belongs in the error text below, in
    // the table of parse and in the usage text.
    const std::map<std::string, std::optional<std::string>*> fields = {{"privacy_url", &privacyUrl},
                                                                       {"store_url", &storeUrl},
                                                                       {"feedback_url", &feedbackUrl},
                                                                       {"app_version", &appVersion},
                                                                       {"backend_url", &backendUrl},
                                                                       {"location_url", &locationUrl},
                                                                       {"flag_url", &flagUrl},
                                                                       {"password_suffix", &passwordSuffix},
                                                                       {"ca_file", &caFile}};
    // A key given twice keeps its last value, but each occurrence must be valid.
    std::map<std::string, std::string> found;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = file.string() + ":" + std::to_string(number) + ": ";
        const std::string content = trim(line);
        // A # starts a comment only as the first character after blanks; later in a line it
        // belongs to the value.
        if (content.empty() || content[0] == '#') continue;
        // The first = splits the line, so a value may contain more of them: "app_version = a=b"
        // gives the value "a=b".
        const size_t eq = content.find('=');
        if (eq == std::string::npos) {
            error = where + "expected key = value";
            return;
        }
        const std::string key = trim(content.substr(0, eq)), value = trim(content.substr(eq + 1));
        if (!fields.count(key)) {
            error =
                where + "unknown key \"" + key +
                "\" (privacy_url, store_url, feedback_url, app_version, backend_url, location_url, flag_url, "
                "password_suffix, ca_file)";
            return;
        }
        if (const std::string problem = checkValue(key, value); !problem.empty()) {
            error = where + problem;
            return;
        }
        found[key] = value;
    }
    // The inner test asks whether the optional is unset, so a value from the command line stays.
    for (const auto& [key, value] : found)
        if (!*fields.at(key)) *fields.at(key) = value;
}

std::string Options::usage() {
    return "usage: cascade [--headless] [--driver [--window]] [--verbose] [--seed N] [--scene NAME]\n"
           "               [--data-dir DIR] [--assets DIR] [--size WIDTHxHEIGHT] [--frames N] [--config "
           "FILE]\n"
           "               [--privacy-url URL] [--store-url URL] [--feedback-url URL]\n"
           "               [--app-version VERSION] [--backend-url URL] [--location-url URL]\n"
           "               [--flag-url URL] [--password-suffix C] [--ca-file FILE]\n"
           "  --verbose  show every log line on the terminal, not only warnings and errors (the log file in\n"
           "             the data folder keeps them all)\n"
           "  --window   with --driver: a real window and sound device, drawn every frame the driver runs\n";
}

Options Options::parse(const std::vector<std::string>& args) {
    Options o;
    o.dataDir = defaultDataDir();
    std::optional<std::filesystem::path> config;
    // Remembers an explicit --headless. o.headless cannot tell, because --driver sets it too, and
    // the --window check below needs the difference.
    bool window = false, headless = false;
    using Field = std::optional<std::string> Options::*;
    // Each flag leads to its config key, which selects the rule in checkValue, and to the member
    // that receives the value. Member pointers belong to no object, so this table can be static.
    static const std::map<std::string, std::pair<std::string, Field>> valueFlags = {
        {"--privacy-url", {"privacy_url", &Options::privacyUrl}},
        {"--store-url", {"store_url", &Options::storeUrl}},
        {"--feedback-url", {"feedback_url", &Options::feedbackUrl}},
        {"--app-version", {"app_version", &Options::appVersion}},
        {"--backend-url", {"backend_url", &Options::backendUrl}},
        {"--location-url", {"location_url", &Options::locationUrl}},
        {"--flag-url", {"flag_url", &Options::flagUrl}},
        {"--password-suffix", {"password_suffix", &Options::passwordSuffix}},
        {"--ca-file", {"ca_file", &Options::caFile}}};
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the following argument and moves i past it, so the loop does not read it again as
        // an option. Whatever follows is taken, even text that starts with dashes. On failure the
        // error is already set and the caller just leaves the loop.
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
            headless = true;
        } else if (a == "--driver") {
            o.driver = true;
            o.headless = true;
        } else if (a == "--window") {
            window = true;
        } else if (a == "--verbose") {
            o.verbose = true;
        } else if (a == "--seed") {
            if (!value(v)) break;
            // On failure n is still 0 and is stored as the seed, but the error ends the loop
            // below. The upper limit is that of long long, so the cast to unsigned cannot change
            // the value.
            if (!parseInt(v, 0, std::numeric_limits<long long>::max(), n))
                o.error = "--seed needs a non-negative integer";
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
            // Splits at the first x: "1280x720" gives 1280 and 720, while "1280x720x2" fails
            // because "720x2" is no number. Each side must be 64 to 16384, which also fits the int
            // fields.
            const auto x = v.find('x');
            long long w = 0, h = 0;
            if (x == std::string::npos || !parseInt(v.substr(0, x), 64, 16384, w) ||
                !parseInt(v.substr(x + 1), 64, 16384, h))
                o.error = "--size needs WIDTHxHEIGHT, e.g. 1280x720";
            o.width = static_cast<int>(w);
            o.height = static_cast<int>(h);
        } else if (a == "--frames") {
            if (!value(v)) break;
            // The limit of a billion keeps the value within int. Zero is accepted and differs from
            // the default of -1, which means no limit.
            if (!parseInt(v, 0, 1'000'000'000, n)) o.error = "--frames needs a non-negative integer";
            o.frames = static_cast<int>(n);
        } else if (a == "--config") {
            if (!value(v)) break;
            // Only the name is kept, since options after this one must be able to set fields
            // before the file is read. A repeated --config replaces the earlier one.
            config = v;
        } else if (auto flag = valueFlags.find(a); flag != valueFlags.end()) {
            if (!value(v)) break;
            const std::string problem = checkValue(flag->second.first, v);
            if (!problem.empty()) o.error = a + ": " + problem;
            o.*(flag->second.second) = v;
        } else {
            o.error = "unknown option " + a;
        }
        // Stopping here keeps the first error from being overwritten by a later one.
        if (!o.error.empty()) break;
    }
    // Checked after the loop so that --window and --driver may come in either order. A valid pair
    // takes back the headless mode that --driver switched on.
    if (o.error.empty() && window) {
        if (!o.driver || headless)
            o.error = "--window goes with --driver only (and not with --headless)";
        else
            o.headless = false;
    }
    if (o.error.empty() && config) o.readConfig(*config);
    return o;
}

}  // namespace cascade
