#pragma once
// The web game the server may publish beside its API: the files of one folder, read into memory at start.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

// The files of the web root folder (the built web game), read into memory at start together with
// their compressed forms, so that a request is answered from this set and never turns into a file
// path. Only regular files whose every path part is a plain name (see validName) are published; a
// symbolic link is followed only to a file inside the folder, never into a sub-folder. A deploy
// that changes the folder takes effect when the server restarts.
class WebRoot {
public:
    // One encoding of a file with its entity tag (quoted, as it goes into ETag).
    struct Body {
        std::string bytes;
        std::string etag;
    };
    struct File {
        const char* contentType = "";
        const char* cacheControl = "";
        std::int64_t modified = 0;  // seconds since 1970, whole seconds as HTTP dates carry them
        Body identity;
        std::optional<Body> gzip;
        std::optional<Body> brotli;

        // The encoding to send for an Accept-Encoding header: brotli, then gzip, when the client
        // takes it and the file has it; the file's own bytes otherwise. `coding` is set to the
        // Content-Encoding value, or to "" for the file's own bytes.
        const Body& bodyFor(std::string_view acceptEncoding, const char*& coding) const;
        bool compressed() const { return gzip || brotli; }
    };

    // What a folder may hold at most; a larger one is refused at start (a wrong path such as "/").
    static constexpr std::size_t maxFiles = 10000;
    static constexpr std::uint64_t maxBytes = std::uint64_t{256} << 20;

    // No web root: every look-up misses.
    WebRoot() = default;
    // Reads the folder; throws std::runtime_error when it is not a readable folder or exceeds the limits.
    explicit WebRoot(const std::string& folder);

    bool enabled() const { return enabled_; }
    // The file a request path (query removed) names exactly; "/" names index.html. nullptr otherwise.
    const File* find(std::string_view path) const;

    std::size_t size() const { return files_.size(); }
    std::uint64_t bytes() const { return bytes_; }
    // Files with a compressed form, and names that were not published (hidden, not plain, links out).
    std::size_t compressedCount() const { return compressed_; }
    std::size_t skippedCount() const { return skipped_; }

    // A publishable file or folder name: 1 to 255 of A-Z a-z 0-9 . _ - that does not start with a dot
    // (so no ".", "..", hidden file, percent escape, backslash or empty part).
    static bool validName(std::string_view name);
    // The Content-Type of a file name, by its extension; application/octet-stream when unknown.
    static const char* contentType(std::string_view name);
    // A name that carries a hash of its content, a dot-separated part of 8 to 64 lower-case hex
    // digits (app.3f9c2a1b.js): its bytes never change, so it may be cached for a year.
    static bool hashedName(std::string_view name);
    // Whether an If-None-Match header names the entity tag (weak comparison, as for GET).
    static bool etagMatches(std::string_view ifNoneMatch, std::string_view etag);
    // The quality an Accept-Encoding header gives a content coding (0 when it is not taken).
    static double acceptQuality(std::string_view acceptEncoding, std::string_view coding);
    // An HTTP date (IMF-fixdate) and back; nullopt for text that is not one.
    static std::string httpDate(std::int64_t seconds);
    static std::optional<std::int64_t> parseHttpDate(std::string_view text);

private:
    bool enabled_ = false;
    // Keyed by the path below the folder, such as "index.html" or "assets/icon.png".
    std::map<std::string, File, std::less<>> files_;
    std::uint64_t bytes_ = 0;
    std::size_t compressed_ = 0;
    std::size_t skipped_ = 0;
};
