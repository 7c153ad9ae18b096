// The web game the server may publish beside its API: the files of one folder, read into memory at start.

#include "WebRoot.h"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <sodium.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Loads a folder of web files into memory in the constructor; lookups afterwards use that copy
// alone, so a change on disk is not seen by an existing object. The constructor walks the folder,
// sets shipped .br and .gz files apart from the files they belong to, then fills in tags and
// compressed bodies on several threads, joined before it returns. A request path goes through
// find() to a File, whose bodyFor() picks a body by the codings the client accepts. Tag matching
// and the date functions work on header text and need no loaded state.
struct Type {
    std::string_view extension;
    const char* contentType;
    // Worth compressing: formats that are not compressed already.
    bool compressible;
};

// Searched by typeOf(), which lowers the name's extension first, so entries must be in lower case
// and without the dot. A format not listed is still published, as application/octet-stream, but no
// compressed form is made for it.
constexpr std::array types{
    Type{"html", "text/html; charset=utf-8", true},
    Type{"js", "application/javascript", true},
    Type{"mjs", "application/javascript", true},
    Type{"wasm", "application/wasm", true},
    Type{"data", "application/octet-stream", true},
    Type{"json", "application/json", true},
    Type{"webmanifest", "application/manifest+json", true},
    Type{"map", "application/json", true},
    Type{"css", "text/css", true},
    Type{"txt", "text/plain; charset=utf-8", true},
    Type{"svg", "image/svg+xml", true},
    Type{"ico", "image/x-icon", true},
    Type{"png", "image/png", false},
    Type{"jpg", "image/jpeg", false},
    Type{"jpeg", "image/jpeg", false},
    Type{"webp", "image/webp", false},
    Type{"ttf", "font/ttf", true},
    Type{"woff2", "font/woff2", false},
    Type{"ogg", "audio/ogg", false},
    Type{"wav", "audio/wav", true},
    Type{"gz", "application/gzip", false},
};

// Only the text after the last dot counts: "game.data.JS" is looked up as "js". The pointer is
// into the constant table and stays valid; it is null for a name without a dot or with an unlisted
// extension.
const Type* typeOf(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos) return nullptr;
    std::string extension(name.substr(dot + 1));
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const auto& type : types) {
        if (type.extension == extension) return &type;
    }
    return nullptr;
}

// Brotli at quality 9 and gzip at level 9 take well under a second for a few megabytes; a build
// that wants brotli's best (quality 11, much slower) ships .br files beside its own.
constexpr int brotliQuality = 9;
// The base-two logarithm of the window: 22 lets a match reach back about 4 MiB.
constexpr int brotliWindow = 22;

std::optional<std::string> brotli(const std::string& bytes) {
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    if (size == 0) return std::nullopt;
    std::string out(size, '\0');
    // size goes in as the room in out and comes back as the number of bytes written, which the
    // resize below relies on.
    if (BrotliEncoderCompress(brotliQuality, brotliWindow, BROTLI_MODE_GENERIC, bytes.size(),
                              reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data())) != BROTLI_TRUE) {
        return std::nullopt;
    }
    out.resize(size);
    return out;
}

std::optional<std::string> gzip(const std::string& bytes) {
    z_stream stream{};
    // 15 window bits plus 16: a gzip wrapper rather than zlib's.
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::nullopt;
    // deflateBound() gives the worst case for these settings, so one deflate() call with Z_FINISH
    // has room to end the stream, and no output loop is needed.
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (result != Z_STREAM_END) return std::nullopt;
    return out;
}

// Whether a shipped .br or .gz file decodes to exactly `original`: a stale or broken one is not used.
bool brotliDecodesTo(const std::string& compressed, const std::string& original) {
    // One byte more than the original, so that longer output shows up as a wrong size or a failed
    // decode instead of just filling the buffer.
    std::string out(original.size() + 1, '\0');
    std::size_t size = out.size();
    const auto result =
        BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const std::uint8_t*>(compressed.data()),
                                &size, reinterpret_cast<std::uint8_t*>(out.data()));
    return result == BROTLI_DECODER_RESULT_SUCCESS && size == original.size() &&
           std::equal(original.begin(), original.end(), out.begin());
}

bool gzipDecodesTo(const std::string& compressed, const std::string& original) {
    z_stream stream{};
    if (inflateInit2(&stream, 15 + 16) != Z_OK) return false;
    std::string out(original.size() + 1, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&stream, Z_FINISH);
    // inflate() stops at the end of the first gzip member, so input left over means trailing bytes
    // or a second member; such a file is refused even if its start decodes correctly.
    const bool whole = result == Z_STREAM_END && stream.avail_in == 0 && stream.total_out == original.size();
    inflateEnd(&stream);
    return whole && std::equal(original.begin(), original.end(), out.begin());
}

// Builds a quoted entity tag from a hash of the bytes. The suffix goes inside the quotes, which
// etagMatches() compares as part of the tag. libsodium must be initialised first; the constructor
// sees to that.
std::string contentTag(const std::string& bytes, std::string_view suffix) {
    std::array<unsigned char, 16> hash{};
    crypto_generichash(hash.data(), hash.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                       bytes.size(), nullptr, 0);
    // 16 hash bytes make 32 hex digits, and sodium_bin2hex() adds a terminating zero: 33 in all.
    std::array<char, hash.size() * 2 + 1> hex{};
    sodium_bin2hex(hex.data(), hex.size(), hash.data(), hash.size());
    return "\"" + std::string(hex.data()) + std::string(suffix) + "\"";
}

std::string readWhole(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened has failbit set without eofbit, and that is what throws here.
    // An empty file passes and gives an empty string.
    if (!in.good() && !in.eof()) throw std::runtime_error("web root: cannot read " + path.string());
    return bytes;
}

// Compares whole path components, so /srv/web does not contain /srv/website, which a plain prefix
// test would accept. Both paths must already be canonical, because ".." and links are not resolved
// here. The root itself does not count as inside.
bool inside(const fs::path& root, const fs::path& target) {
    const auto [rootEnd, targetAt] = std::mismatch(root.begin(), root.end(), target.begin(), target.end());
    return rootEnd == root.end() && targetAt != target.end();
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The order matters: httpDate() indexes these by tm_wday (0 is Sunday) and tm_mon (0 is January),
// and parseHttpDate() turns a month's position back into tm_mon. HTTP dates use these English
// names whatever the locale.
constexpr std::array<std::string_view, 7> dayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> monthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

}  // namespace

// Throws std::runtime_error when the folder cannot be used or exceeds a limit; single entries that
// cannot be published are only counted in skipped_. The stages depend on their order: found must
// be complete before siblingOf() can tell a compressed form from a file, and files_ must be
// complete before the threads get pointers into it.
WebRoot::WebRoot(const std::string& folder) : enabled_(true) {
    std::error_code error;
    // Resolving the root's own links and ".." here is what lets inside() compare it with canonical
    // link targets.
    const fs::path root = fs::canonical(folder, error);
    if (error || !fs::is_directory(root, error)) {
        throw std::runtime_error("web root " + folder + " is not a readable folder");
    }
    // contentTag() hashes on the threads started below, so the library is set up before them. A
    // repeated sodium_init() returns 1, which is not an error.
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not be initialised");

    // Every publishable name with the file that holds it.
    std::map<std::string, fs::path> found;
    fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
    if (error) throw std::runtime_error("web root " + folder + " cannot be read: " + error.message());
    for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (error) throw std::runtime_error("web root " + folder + " cannot be read: " + error.message());
        const auto& entry = *it;
        // The status of the entry itself, not of what a link points to, so that links reach their
        // own check below.
        const auto status = entry.symlink_status(error);
        if (error) {
            ++skipped_;
            continue;
        }
        // find() applies the same rule to each part of a request path, so a name refused here
        // could not be asked for anyway.
        if (!validName(entry.path().filename().string())) {
            // A hidden or oddly named folder is not entered at all.
            if (fs::is_directory(status)) it.disable_recursion_pending();
            ++skipped_;
            continue;
        }
        if (fs::is_directory(status)) continue;
        // A link is published under its own name when it leads to a regular file within the root.
        // One that is broken, leaves the root or leads to a folder is skipped.
        if (fs::is_symlink(status)) {
            const auto target = fs::canonical(entry.path(), error);
            if (error || !inside(root, target) || !fs::is_regular_file(target, error)) {
                ++skipped_;
                continue;
            }
        } else if (!fs::is_regular_file(status)) {
            ++skipped_;
            continue;
        }
        // The key is the path below the root with forward slashes and no leading one, such as
        // "js/app.js": the form find() looks up.
        found.emplace(entry.path().lexically_relative(root).generic_string(), entry.path());
        if (found.size() > maxFiles) {
            throw std::runtime_error("web root " + folder + " holds more than " + std::to_string(maxFiles) +
                                     " files; is it the right folder?");
        }
    }

    // "x.br" and "x.gz" beside a published "x" are its compressed forms, not files of their own.
    const auto siblingOf = [&](const std::string& name) -> std::optional<std::string> {
        // "game.wasm.br" belongs to "game.wasm" if that was found too. Without it, the .br file is
        // published as a file in its own right.
        for (std::string_view suffix : {".br", ".gz"}) {
            if (name.size() > suffix.size() && name.ends_with(suffix)) {
                auto base = name.substr(0, name.size() - suffix.size());
                if (found.count(base) != 0) return base;
            }
        }
        return std::nullopt;
    };
    std::map<std::string, std::string> shipped;  // sibling name -> bytes
    for (const auto& [name, path] : found) {
        auto bytes = readWhole(path);
        // Shipped compressed forms count towards the limit as well; the forms made further down do
        // not.
        bytes_ += bytes.size();
        if (bytes_ > maxBytes) {
            throw std::runtime_error("web root " + folder + " holds more than " +
                                     std::to_string(maxBytes >> 20) + " MiB; is it the right folder?");
        }
        if (siblingOf(name)) {
            shipped.emplace(name, std::move(bytes));
            continue;
        }
        struct stat info {};
        // stat() follows links, so the modification time is that of the file whose bytes were
        // read.
        if (::stat(path.c_str(), &info) != 0)
            throw std::runtime_error("web root: cannot read " + path.string());
        // For a name without a slash rfind() gives npos, and npos + 1 wraps to 0, so the whole
        // name is taken.
        const std::string_view fileName = std::string_view(name).substr(name.rfind('/') + 1);
        const Type* type = typeOf(fileName);
        File file;
        file.contentType = type != nullptr ? type->contentType : "application/octet-stream";
        // Everything else is checked with the server on every use, so a new deploy shows at once.
        file.cacheControl = hashedName(fileName) ? "public, max-age=31536000, immutable" : "no-cache";
        file.modified = static_cast<std::int64_t>(info.st_mtim.tv_sec);
        file.identity.bytes = std::move(bytes);
        files_.emplace(name, std::move(file));
    }

    // Compressed forms, several files at a time: a shipped one when it decodes to the file, else
    // one made here for formats that are not compressed already, kept when it is smaller.
    std::vector<std::pair<const std::string*, File*>> work;
    work.reserve(files_.size());
    // Pointers to map elements stay valid as long as the elements are not erased, and files_ is
    // not changed in structure while the threads use them.
    for (auto& [name, file] : files_) work.emplace_back(&name, &file);
    std::atomic<std::size_t> next{0};
    const auto compressAll = [&] {
        // The atomic counter hands each index to one thread, so no two threads write the same File
        // and no lock is needed; shipped and work are only read. A thread busy with a large file
        // does not hold up the others.
        for (std::size_t i = next++; i < work.size(); i = next++) {
            const std::string& name = *work[i].first;
            File& file = *work[i].second;
            const std::string& bytes = file.identity.bytes;
            file.identity.etag = contentTag(bytes, "");
            const Type* type = typeOf(std::string_view(name).substr(name.rfind('/') + 1));
            // Below 256 bytes no compressed form is made here, though a shipped one is still
            // accepted.
            const bool compressible = type != nullptr && type->compressible && bytes.size() >= 256;
            // Picks the body for one coding, or nothing. A shipped form that decodes to the file
            // wins even if it is not smaller; if it is missing or stale, one is made for a
            // compressible type.
            const auto choose = [&](const char* suffix,
                                    bool (*decodes)(const std::string&, const std::string&),
                                    std::optional<std::string> (*make)(const std::string&), const char* tag) {
                std::optional<Body> body;
                const auto ship = shipped.find(name + suffix);
                if (ship != shipped.end() && decodes(ship->second, bytes)) {
                    // Copied rather than moved, because the count of unused shipped files below
                    // compares against the bytes in shipped.
                    body = Body{ship->second, {}};
                } else if (compressible) {
                    if (auto made = make(bytes); made && made->size() < bytes.size())
                        body = Body{std::move(*made), {}};
                }
                // Hashed from the uncompressed bytes, so the tag follows the content and not the
                // compressor's output; the suffix keeps the tags of the codings apart.
                if (body) body->etag = contentTag(bytes, tag);
                return body;
            };
            file.brotli = choose(".br", brotliDecodesTo, brotli, "-br");
            file.gzip = choose(".gz", gzipDecodesTo, gzip, "-gz");
        }
    };
    std::vector<std::thread> threads;
    // hardware_concurrency() may return 0 when it does not know, which the clamp turns into 1.
    // This thread works too, hence the minus one: 4 cores give 3 extra threads, 16 give 7.
    const unsigned extra = std::clamp(std::thread::hardware_concurrency(), 1u, 8u) - 1;
    // The second condition avoids more threads than files: with 3 files at most 2 are added.
    for (unsigned i = 0; i < extra && i + 1 < work.size(); ++i) threads.emplace_back(compressAll);
    compressAll();
    // The joins come before anything below reads the bodies the threads wrote.
    for (auto& thread : threads) thread.join();
    compressed_ = static_cast<std::size_t>(std::count_if(
        files_.begin(), files_.end(), [](const auto& entry) { return entry.second.compressed(); }));
    // A shipped .br or .gz that matched nothing is only counted.
    for (const auto& [name, bytes] : shipped) {
        const auto& base = files_.at(*siblingOf(name));
        const bool used = name.ends_with(".br") ? base.brotli && base.brotli->bytes == bytes
                                                : base.gzip && base.gzip->bytes == bytes;
        if (!used) ++skipped_;
    }
}

// Returns null for whatever is not published. The path is matched as it stands, with no
// percent-decoding and no query removed; "%" and "?" fail validName(). The pointer is into files_
// and lives as long as this object leaves that map alone.
const WebRoot::File* WebRoot::find(std::string_view path) const {
    if (!enabled_ || path.empty() || path.front() != '/') return nullptr;
    if (path == "/") path = "/index.html";
    path.remove_prefix(1);
    for (std::string_view rest = path;;) {
        const auto slash = rest.find('/');
        // Checks one part at a time, so "..", hidden names and empty parts are refused: "/js/" and
        // "//app.js" find nothing.
        if (!validName(rest.substr(0, slash))) return nullptr;
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
    const auto it = files_.find(path);
    return it == files_.end() ? nullptr : &it->second;
}

// The order here decides, not the client's weights: "gzip, br;q=0.1" still gets brotli when the
// file has it. An empty coding means the bytes are sent as they are. The body returned belongs to
// this File.
const WebRoot::Body& WebRoot::File::bodyFor(std::string_view acceptEncoding, const char*& coding) const {
    if (brotli && acceptQuality(acceptEncoding, "br") > 0) {
        coding = "br";
        return *brotli;
    }
    if (gzip && acceptQuality(acceptEncoding, "gzip") > 0) {
        coding = "gzip";
        return *gzip;
    }
    coding = "";
    return identity;
}

// Judges a single path component, so a slash is refused like other characters outside the set. The
// ban on a leading dot covers "." and ".." as well as hidden files. The explicit ranges keep the
// answer independent of the locale.
bool WebRoot::validName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}

const char* WebRoot::contentType(std::string_view name) {
    const Type* type = typeOf(name);
    return type != nullptr ? type->contentType : "application/octet-stream";
}

// Looks for a part that reads as a content hash, since a match makes the file cacheable for a year
// without asking again. "app.3f2a9c1b.js" matches. "app.20240115.js" has no letter and
// "app.deadbeef.js" no digit, so a date or a word is not taken for a hash; "app-3f2a9c1b.js" fails
// because only dots separate parts.
bool WebRoot::hashedName(std::string_view name) {
    // Every dot-separated part but the extension.
    const auto extension = name.rfind('.');
    if (extension == std::string_view::npos) return false;
    std::string_view rest = name.substr(0, extension);
    while (!rest.empty()) {
        const auto dot = rest.find('.');
        const auto part = rest.substr(0, dot);
        const bool hex = std::all_of(part.begin(), part.end(),
                                     [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
        const bool digit = std::any_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
        const bool letter =
            std::any_of(part.begin(), part.end(), [](char c) { return c >= 'a' && c <= 'f'; });
        if (part.size() >= 8 && part.size() <= 64 && hex && digit && letter) return true;
        if (dot == std::string_view::npos) break;
        rest.remove_prefix(dot + 1);
    }
    return false;
}

// Compares weakly: a "W/" in the client's list is dropped, while etag must be given in the quoted
// form contentTag() builds. Malformed text ends the search with false, even if a matching tag
// would follow it.
bool WebRoot::etagMatches(std::string_view ifNoneMatch, std::string_view etag) {
    std::string_view rest = trim(ifNoneMatch);
    if (rest == "*") return true;
    while (!rest.empty()) {
        if (rest.front() == ',' || rest.front() == ' ' || rest.front() == '\t') {
            rest.remove_prefix(1);
            continue;
        }
        if (rest.substr(0, 2) == "W/") rest.remove_prefix(2);
        if (rest.empty() || rest.front() != '"') return false;
        const auto close = rest.find('"', 1);
        if (close == std::string_view::npos) return false;
        if (rest.substr(0, close + 1) == etag) return true;
        rest.remove_prefix(close + 1);
    }
    return false;
}

// An entry naming the coding beats "*" wherever it stands: "gzip;q=0.5, *;q=0" gives 0.5 for gzip
// and 0 for br. A coding that is not mentioned, or an empty header, gives 0. If an entry is
// repeated, the last one counts.
double WebRoot::acceptQuality(std::string_view acceptEncoding, std::string_view coding) {
    std::optional<double> exact;
    std::optional<double> any;
    std::string_view rest = acceptEncoding;
    while (!rest.empty()) {
        const auto comma = rest.find(',');
        const std::string_view element = rest.substr(0, comma);
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
        const auto semicolon = element.find(';');
        const std::string_view name = trim(element.substr(0, semicolon));
        double quality = 1;
        if (semicolon != std::string_view::npos) {
            const std::string_view parameter = trim(element.substr(semicolon + 1));
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                // strtod() needs a terminating zero, which a view into the header does not have.
                const std::string value(parameter.substr(2));
                char* end = nullptr;
                quality = std::strtod(value.c_str(), &end);
                // Text left after the number makes the quality 0. The range test is written
                // negated so that NaN, which strtod() accepts, fails it too.
                if (end != value.c_str() + value.size() || !(quality >= 0 && quality <= 1)) quality = 0;
            }
        }
        if (equalsIgnoringCase(name, coding)) {
            exact = quality;
        } else if (name == "*") {
            any = quality;
        }
    }
    return exact ? *exact : any.value_or(0);
}

// Formats in UTC, as HTTP requires: 784111777 becomes "Sun, 06 Nov 1994 08:49:37 GMT". gmtime_r()
// fills a local struct, so calls on several threads do not disturb each other.
std::string WebRoot::httpDate(std::int64_t seconds) {
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[40];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT",
                  std::string(dayNames[static_cast<std::size_t>(parts.tm_wday)]).c_str(), parts.tm_mday,
                  std::string(monthNames[static_cast<std::size_t>(parts.tm_mon)]).c_str(),
                  parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// Reads just the fixed 29-character form at fixed positions, and the length check makes each index
// below valid. HTTP's two older date forms give nothing.
std::optional<std::int64_t> WebRoot::parseHttpDate(std::string_view text) {
    // "Sun, 06 Nov 1994 08:49:37 GMT"
    if (text.size() != 29 || text.substr(3, 2) != ", " || text.substr(25) != " GMT") return std::nullopt;
    if (std::find(dayNames.begin(), dayNames.end(), text.substr(0, 3)) == dayNames.end()) return std::nullopt;
    // Gives -1 when a character is not a digit. The range checks below refuse that in each field;
    // for the year it turns into -1901.
    const auto number = [&](std::size_t at, std::size_t length) -> int {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto month = std::find(monthNames.begin(), monthNames.end(), text.substr(8, 3));
    if (month == monthNames.end() || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':') {
        return std::nullopt;
    }
    std::tm parts{};
    parts.tm_mday = number(5, 2);
    parts.tm_mon = static_cast<int>(month - monthNames.begin());
    // tm_year counts from 1900, so 1994 is stored as 94, and the lower bound of 70 below refuses
    // years before 1970.
    parts.tm_year = number(12, 4) - 1900;
    parts.tm_hour = number(17, 2);
    parts.tm_min = number(20, 2);
    parts.tm_sec = number(23, 2);
    if (parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_year < 70 || parts.tm_hour < 0 ||
        parts.tm_hour > 23 || parts.tm_min < 0 || parts.tm_min > 59 || parts.tm_sec < 0 ||
        parts.tm_sec > 60) {
        return std::nullopt;
    }
    // timegm() reads the fields as UTC, where mktime() would apply the server's time zone. A
    // second of 60, allowed for leap seconds, carries into the next minute.
    return static_cast<std::int64_t>(timegm(&parts));
}
