/*
 * Serves a small web game folder from a real server and checks what clients receive: types and
 * headers, refused paths, priority of API routes, conditional requests and compressed forms.
 * WebRootTest builds the folder in SetUp and starts the server on it last, so its tests share one
 * set of files, and expected values such as the number of entries left out depend on that set. The
 * option tests start servers themselves, with other folders or none. The helpers at the top
 * produce content that compresses well and undo the encodings, so that bodies can be compared with
 * the original bytes.
 */
#include <brotli/decode.h>
#include <brotli/encode.h>
#include <unistd.h>
#include <zlib.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "ServerFixture.h"
#include "WebRoot.h"

namespace {

namespace fs = std::filesystem;

// Compressible, like a real module: a header and repeated code-like text.
std::string wasmBytes() {
    // The length is given because the literal begins with a zero byte; without it the string would
    // end there and be empty.
    std::string bytes("\0asm\x01\0\0\0", 8);
    // The changing number keeps the lines from being identical while the text still compresses
    // well. The result is 63,798 bytes long.
    for (int i = 0; i < 2000; ++i) bytes += "local.get " + std::to_string(i % 97) + " i32.add call $draw ";
    return bytes;
}

std::string scriptBytes() {
    std::string text;
    for (int i = 0; i < 500; ++i)
        text += "function f" + std::to_string(i) + "() { return cascadeDriver(" + "1); }\n";
    return text;
}

std::string brotliCompress(const std::string& bytes, int quality) {
    // The size goes in as the capacity of the buffer and comes back as the number of bytes
    // written, hence the resize below.
    std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
    std::string out(size, '\0');
    BrotliEncoderCompress(quality, 22, BROTLI_MODE_GENERIC, bytes.size(),
                          reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                          reinterpret_cast<std::uint8_t*>(out.data()));
    out.resize(size);
    return out;
}

std::string brotliDecode(const std::string& bytes) {
    // The one-shot decoder does not grow its output, so the buffer is a fixed 8 MiB, and anything
    // that decodes to more counts as a failure. The marker text returned then makes the caller's
    // comparison fail with a readable message.
    std::string out(std::size_t{8} << 20, '\0');
    std::size_t size = out.size();
    if (BrotliDecoderDecompress(bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                                reinterpret_cast<std::uint8_t*>(out.data())) !=
        BROTLI_DECODER_RESULT_SUCCESS) {
        return "(not brotli)";
    }
    out.resize(size);
    return out;
}

std::string gzipDecode(const std::string& bytes) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib accept only the gzip wrapper, so a bare
    // deflate or zlib stream does not pass as gzip.
    inflateInit2(&stream, 15 + 16);
    std::string out(std::size_t{8} << 20, '\0');
    // next_in is declared without const in zlib's default build; inflate only reads from it.
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    // Input and output are both complete buffers, so one call with Z_FINISH is enough.
    // Z_STREAM_END comes only after the gzip trailer has been checked, so cut-off data gives the
    // marker text instead of a partial result.
    const int result = inflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : "(not gzip)";
}

class WebRootTest : public ServerFixture {
protected:
    void SetUp() override {
        root_ = directory().file("web");
        write("index.html", "<!doctype html><title>Cascade</title><script src=cascade.js></script>");
        write("cascade.js", scriptBytes());
        write("cascade.wasm", wasmBytes());
        write("cascade.data", std::string(4096, 'd'));
        write("manifest.webmanifest", R"({"name":"Cascade","icons":[{"src":"icon-192.png"}]})");
        write("build.json", R"({"version":"1.0.0"})");
        write("icon-192.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(2000, 'p'));
        write("page.css", "body { margin: 0; touch-action: none; }");
        // The same script under a name with a hash in it, for the caching rule that depends on the
        // name.
        write("cascade.3f9c2a1b.js", scriptBytes());
        write("notes", "no extension");
        write("assets/sprites.png", std::string("\x89PNG\r\n\x1a\n", 8));
        // Names that are never published.
        write(".env", "SECRET=1");
        write(".git/config", "[core]");
        write("assets/.hidden.js", "hidden");
        write("my file.txt", "a space");
        // The targets outside the root really exist, so a 404 for them comes from the refusal and
        // not from a missing file.
        std::ofstream(directory().file("outside.txt")) << "outside the root";
        fs::create_symlink(directory().file("outside.txt"), root_ + "/escape.txt");
        fs::create_directory(directory().file("outside-folder"));
        std::ofstream(directory().file("outside-folder/inner.txt")) << "outside the root";
        fs::create_directory_symlink(directory().file("outside-folder"), root_ + "/linked-folder");
        // This link stays inside the root, in contrast to the two above, and is served like the
        // file it points to.
        fs::create_symlink(root_ + "/cascade.js", root_ + "/alias.js");
        // Shipped compressed forms: a good .br, and a .gz left over from an older build.
        write("big.js", scriptBytes() + "// big\n");
        // Made from exactly the bytes of big.js, so it decodes to the file. The .gz next to it is
        // not gzip data at all.
        write("big.js.br", brotliCompress(scriptBytes() + "// big\n", 11));
        write("big.js.gz", "stale bytes");
        // Files named like API routes.
        write("health", "not the health route");
        write("flags/vn.png", "not a flag");
        // Started last, because the start-up line already reports on the folder's contents and
        // everything above must be in place by then.
        start({"--web-root", root_});
    }

    void write(const std::string& name, const std::string& bytes) {
        const fs::path path = root_ + "/" + name;
        // Makes folders such as assets and .git as they are needed, and with the first file the
        // root itself. Folders that exist already are no error.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    HttpClient::Reply get(const std::string& target, const HttpClient::Headers& headers = {}) {
        return client().request("GET", target, {}, headers);
    }

    std::string root_;
};

// Has no SetUp of its own, so the test decides how each server is started.
class WebRootOptionTest : public ServerFixture {};

}  // namespace

TEST_F(WebRootTest, FilesAreServedWithTheirTypesAndTheSecurityHeaders) {
    struct Case {
        const char* target;
        const char* contentType;
        const char* file;
    };
    const Case cases[] = {
        {"/", "text/html; charset=utf-8", "index.html"},
        {"/index.html", "text/html; charset=utf-8", "index.html"},
        {"/cascade.js", "application/javascript", "cascade.js"},
        {"/cascade.wasm", "application/wasm", "cascade.wasm"},
        {"/cascade.data", "application/octet-stream", "cascade.data"},
        {"/manifest.webmanifest", "application/manifest+json", "manifest.webmanifest"},
        {"/build.json", "application/json", "build.json"},
        {"/icon-192.png", "image/png", "icon-192.png"},
        {"/page.css", "text/css", "page.css"},
        {"/notes", "application/octet-stream", "notes"},
        {"/assets/sprites.png", "image/png", "assets/sprites.png"},
        {"/alias.js", "application/javascript", "cascade.js"},        // a link to a file inside the root
        {"/cascade.js?v=2", "application/javascript", "cascade.js"},  // a query string is ignored
    };
    for (const auto& c : cases) {
        const auto reply = get(c.target);
        ASSERT_EQ(reply.status, 200u) << c.target << ": " << reply.body;
        EXPECT_EQ(reply.header("content-type"), c.contentType) << c.target;
        // The expected body is read back from disk in binary mode, which also covers the alias and
        // the query string: both must give the bytes of cascade.js.
        std::ifstream in(root_ + "/" + c.file, std::ios::binary);
        // The extra parentheses around the first argument keep this from being parsed as a
        // function declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(reply.body, bytes) << c.target;
        EXPECT_EQ(reply.header("x-content-type-options"), "nosniff") << c.target;
        const auto policy = reply.header("content-security-policy");
        EXPECT_NE(policy.find("script-src 'self' 'wasm-unsafe-eval'"), std::string::npos) << policy;
        EXPECT_NE(policy.find("connect-src 'self'"), std::string::npos) << policy;
        // The opening quote is part of the search, so 'wasm-unsafe-eval' does not match.
        // WebAssembly may be compiled, but eval of script text must stay forbidden.
        EXPECT_EQ(policy.find("'unsafe-eval'"), std::string::npos) << policy;
        EXPECT_EQ(reply.header("content-encoding"), "") << c.target;  // the client asked for no encoding
    }
}

TEST_F(WebRootTest, PathTricksAndUnpublishedNamesAre404) {
    // Many of these would lead to a published file once decoded or normalised: %69 is "i", so
    // "/%69ndex.html" would be /index.html. They are still 404, since a file answers only to its
    // exact spelling. To publish another form, the matching rule has to change, not just this
    // list.
    const char* targets[] = {
        "/../outside.txt",
        "/assets/../../outside.txt",
        "/%2e%2e/outside.txt",
        "/..%2foutside.txt",
        "/assets%2fsprites.png",
        "/assets/%2e%2e/index.html",
        "/%69ndex.html",
        "/index%2ehtml",
        "/index.html%00",
        "/index.html%00.png",
        "/./index.html",
        "/assets/./sprites.png",
        "/assets/../index.html",
        "//index.html",
        "/assets//sprites.png",
        "/index.html/",
        "/index.html/.",
        "/assets",
        "/assets/",
        "/INDEX.HTML",
        "/index.html;.png",
        "/.env",
        "/.git/config",
        "/.git/",
        "/assets/.hidden.js",
        "/my%20file.txt",
        "/escape.txt",
        "/linked-folder/inner.txt",
        "/big.js.gz",
        "/big.js.br",
        "/nothing.html",
        "index.html",
        "http://127.0.0.1/index.html",
        "*",
    };
    // The request is written out by hand so that dots, escapes and doubled slashes reach the
    // server exactly as listed.
    for (const char* target : targets) {
        const auto reply =
            HttpClient::raw(port(), std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(reply.status, 404u) << target << ": " << reply.body;
        // Hidden files, links out of the root and names that do not exist all get the same answer,
        // so the reply does not reveal which of them are there.
        EXPECT_EQ(reply.details(), "NOT_FOUND") << target;
        EXPECT_EQ(reply.header("content-type"), "application/json") << target;
    }
    // A backslash is no separator, and a space is not valid in a request line.
    EXPECT_EQ(HttpClient::raw(port(), "GET /assets\\sprites.png HTTP/1.1\r\nHost: x\r\n\r\n").status, 404u);
    // The file does exist, but its space splits the request line into too many parts, so the
    // request fails as malformed before any file is looked up.
    EXPECT_EQ(HttpClient::raw(port(), "GET /my file.txt HTTP/1.1\r\nHost: x\r\n\r\n").status, 400u);
    // The start-up line counts what was left out: the hidden files and folder, the spaced name, both
    // links out of the root and the stale .gz.
    const auto log = logOnceItShows("web root");
    // The seven are .env, .git, assets/.hidden.js, my file.txt, escape.txt, linked-folder and
    // big.js.gz. A skipped folder counts once, whatever it holds. Adding an entry of this kind to
    // SetUp changes the number.
    EXPECT_NE(log.find(" 7 left out"), std::string::npos) << log;
}

// SetUp puts files at health and flags/vn.png in the root, so both paths could be answered in two
// ways.
TEST_F(WebRootTest, ApiRoutesKeepPriorityOverFiles) {
    const auto health = get("/health");
    EXPECT_EQ(health.status, 200u);
    EXPECT_EQ(health.body, R"({"status":"ok"})");
    const auto flag = get("/flags/vn.png");
    ASSERT_EQ(flag.status, 200u);
    EXPECT_EQ(flag.body.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));  // Debian's flag, not the file
    // API routes keep their methods: HEAD and GET on a POST route are still 405.
    EXPECT_EQ(client().request("HEAD", "/health").status, 405u);
    EXPECT_EQ(get("/event").status, 405u);
    // The error comes from the leaderboard route; falling through to the files would have given
    // NOT_FOUND.
    EXPECT_EQ(get("/leaderboards/OTHER/top").details(), "UNKNOWN_LEADERBOARD");
}

TEST_F(WebRootTest, OnlyGetAndHeadAreAnswered) {
    const auto full = get("/cascade.wasm");
    const auto head = client().request("HEAD", "/cascade.wasm");
    ASSERT_EQ(head.status, 200u);
    EXPECT_TRUE(head.body.empty());
    // HEAD announces the length GET would send, here the 63,798 bytes of the uncompressed module,
    // although the body is empty.
    EXPECT_EQ(head.header("content-length"), std::to_string(wasmBytes().size()));
    EXPECT_EQ(head.header("content-type"), "application/wasm");
    EXPECT_EQ(head.header("etag"), full.header("etag"));
    // The connection goes on after the body-less answer.
    EXPECT_EQ(get("/health").status, 200u);

    for (const char* method : {"POST", "PUT", "DELETE", "OPTIONS"}) {
        const auto reply = client().request(method, "/index.html", "{}");
        EXPECT_EQ(reply.status, 405u) << method;
        EXPECT_EQ(reply.details(), "METHOD_NOT_ALLOWED") << method;
        // A 405 has to name the methods that do work, and for a file these are GET and HEAD.
        EXPECT_EQ(reply.header("allow"), "GET, HEAD") << method;
    }
    // Whether the path exists is settled before the method: POST to an unknown name is NOT_FOUND,
    // not METHOD_NOT_ALLOWED.
    EXPECT_EQ(client().request("POST", "/nothing.html", "{}").details(), "NOT_FOUND");
}

TEST_F(WebRootTest, ConditionalRequestsAnswer304) {
    const auto first = get("/cascade.js");
    const auto etag = first.header("etag");
    const auto lastModified = first.header("last-modified");
    // 128 bits are 32 hex digits, and the two quotes make 34.
    ASSERT_EQ(etag.size(), 34u) << etag;  // a quoted 128-bit hash in hex
    // The HTTP date format has a fixed width, as in "Fri, 01 Jan 2100 00:00:00 GMT" with its 29
    // characters.
    ASSERT_EQ(lastModified.size(), 29u) << lastModified;
    // no-cache lets the browser keep a copy but makes it ask before each use, which is what leads
    // to the conditional requests below.
    EXPECT_EQ(first.header("cache-control"), "no-cache");

    struct Case {
        const char* what;
        HttpClient::Headers headers;
        unsigned status;
    };
    // If-None-Match is compared weakly, so the W/ prefix makes no difference. A date equal to or
    // later than Last-Modified means unchanged, and a date that cannot be read is ignored, which
    // gives the full answer.
    const Case cases[] = {
        {"the entity tag", {{"If-None-Match", etag}}, 304},
        {"a weak form of it", {{"If-None-Match", "W/" + etag}}, 304},
        {"one of a list", {{"If-None-Match", "\"other\", " + etag}}, 304},
        {"any", {{"If-None-Match", "*"}}, 304},
        {"another tag", {{"If-None-Match", "\"0123\""}}, 200},
        {"the date", {{"If-Modified-Since", lastModified}}, 304},
        {"a later date", {{"If-Modified-Since", "Fri, 01 Jan 2100 00:00:00 GMT"}}, 304},
        {"an earlier date", {{"If-Modified-Since", "Thu, 01 Jan 1998 00:00:00 GMT"}}, 200},
        {"an unreadable date", {{"If-Modified-Since", "yesterday"}}, 200},
        // The tag wins over the date.
        {"another tag with the date",
         {{"If-None-Match", "\"0123\""}, {"If-Modified-Since", lastModified}},
         200},
    };
    for (const auto& c : cases) {
        const auto reply = get("/cascade.js", c.headers);
        EXPECT_EQ(reply.status, c.status) << c.what;
        // The tag and the caching rule are repeated on a 304 as well, so the client can refresh
        // the copy it holds; the type and the body are left out.
        EXPECT_EQ(reply.header("etag"), etag) << c.what;
        EXPECT_EQ(reply.header("cache-control"), "no-cache") << c.what;
        if (c.status == 304) {
            EXPECT_TRUE(reply.body.empty()) << c.what;
            EXPECT_EQ(reply.header("content-type"), "") << c.what;
        }
    }

    // A name with a content hash is cached for a year; the page itself is always checked.
    EXPECT_EQ(get("/cascade.3f9c2a1b.js").header("cache-control"), "public, max-age=31536000, immutable");
    // The year above is 365 * 86,400 = 31,536,000 seconds. The page cannot have that: its address
    // stays the same across builds, and a copy that is never checked would keep pointing to old
    // hashed names.
    EXPECT_EQ(get("/").header("cache-control"), "no-cache");
}

TEST_F(WebRootTest, CompressedFormsAreSentToClientsThatTakeThem) {
    const std::string wasm = wasmBytes();
    struct Case {
        const char* acceptEncoding;
        const char* encoding;
    };
    // A weight only says whether an encoding is accepted: q=0 refuses it, and any higher value
    // leaves the choice to the server, which prefers br. "*" stands for encodings not named, so
    // "*;q=0, gzip" still allows gzip. A weight that cannot be read does not count as acceptance,
    // and the file goes out plain.
    const Case cases[] = {
        {"gzip, deflate, br", "br"},
        {"br;q=0.5, gzip;q=1", "br"},  // brotli is smaller whatever the order
        {"gzip", "gzip"},
        {"deflate, gzip;q=0.8", "gzip"},
        {"br;q=0, gzip", "gzip"},
        {"*", "br"},
        {"*;q=0, gzip", "gzip"},
        {"identity", ""},
        {"br;q=0, gzip;q=0", ""},
        {"", ""},
        {"gzip;q=nonsense", ""},
    };
    // Collects the tags over all rows; a set keeps equal ones once.
    std::set<std::string> tags;
    for (const auto& c : cases) {
        const auto reply = get("/cascade.wasm", {{"Accept-Encoding", c.acceptEncoding}});
        ASSERT_EQ(reply.status, 200u) << c.acceptEncoding;
        EXPECT_EQ(reply.header("content-encoding"), c.encoding) << c.acceptEncoding;
        // Sent with the plain form too. Otherwise a shared cache could hand a stored copy to a
        // client that asked for another encoding.
        EXPECT_EQ(reply.header("vary"), "Accept-Encoding") << c.acceptEncoding;
        EXPECT_EQ(reply.header("content-type"), "application/wasm") << c.acceptEncoding;
        const std::string encoding = c.encoding;
        if (encoding == "br") {
            EXPECT_EQ(brotliDecode(reply.body), wasm) << c.acceptEncoding;
            // A quarter of 63,798 is 15,949 bytes, so a brotli form that barely compresses fails
            // here even if it decodes correctly.
            EXPECT_LT(reply.body.size(), wasm.size() / 4);
        } else if (encoding == "gzip") {
            EXPECT_EQ(gzipDecode(reply.body), wasm) << c.acceptEncoding;
        } else {
            EXPECT_EQ(reply.body, wasm) << c.acceptEncoding;
        }
        tags.insert(reply.header("etag"));
        // Each encoding has its own tag, so a cached copy is revalidated in its own encoding.
        EXPECT_EQ(get("/cascade.wasm",
                      {{"Accept-Encoding", c.acceptEncoding}, {"If-None-Match", reply.header("etag")}})
                      .status,
                  304u)
            << c.acceptEncoding;
    }
    // Three rows get br, four get gzip and four get the plain file, so the eleven answers must
    // come down to exactly three tags.
    EXPECT_EQ(tags.size(), 3u);

    // PNG is compressed already and is sent as it is.
    const auto png = get("/icon-192.png", {{"Accept-Encoding", "gzip, br"}});
    EXPECT_EQ(png.header("content-encoding"), "");
    // With only one form there is nothing to vary on, so caches need not split their copies by
    // Accept-Encoding.
    EXPECT_EQ(png.header("vary"), "");

    // A shipped .br is sent as shipped; a .gz that does not decode to the file is replaced by one made here.
    const std::string big = scriptBytes() + "// big\n";
    const auto br = get("/big.js", {{"Accept-Encoding", "br"}});
    EXPECT_EQ(br.header("content-encoding"), "br");
    // Compressing the same input with the same settings gives the same bytes, so the body can be
    // compared directly with what SetUp wrote.
    EXPECT_EQ(br.body, brotliCompress(big, 11));
    const auto gz = get("/big.js", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(gz.header("content-encoding"), "gzip");
    // Only the decoded content is compared, because the server made this gzip form with settings
    // the test does not know.
    EXPECT_EQ(gzipDecode(gz.body), big);
}

TEST_F(WebRootOptionTest, OffByDefaultAndSetByTheConfigFile) {
    const std::string root = directory().file("web");
    fs::create_directory(root);
    std::ofstream(root + "/index.html") << "<!doctype html>";
    // No web root is given here, so even an index.html lying in the test folder must not be
    // served.
    start();
    EXPECT_EQ(client().get("/").details(), "NOT_FOUND");
    EXPECT_EQ(client().get("/index.html").details(), "NOT_FOUND");

    // The raw strings around the path add up to a JSON object with the single key web_root. No
    // option is passed, so the setting can only come from the config file.
    start({}, R"({"web_root": ")" + root + R"("})");
    EXPECT_EQ(client().get("/").status, 200u);
    EXPECT_EQ(client().get("/").body, "<!doctype html>");

    // A folder that is not there stops the start with a clear error rather than serving nothing.
    stop(SIGTERM);
    try {
        // Built directly instead of through start(), so that the exception and its message can be
        // caught here.
        ServerProcess server(withStore({"--web-root", directory().file("missing")}),
                             directory().file("missing.log"));
        // Reached only if the constructor returned, that is, if the server accepted the missing
        // folder.
        ADD_FAILURE() << "the server started without its web root";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("is not a readable folder"), std::string::npos)
            << error.what();
    }
    // So does a folder far larger than a web game, such as a wrong path.
    const std::string crowded = directory().file("crowded");
    fs::create_directory(crowded);
    // With <= the loop makes maxFiles + 1 files, just one over the limit. Each stream is a
    // temporary that creates an empty file and closes it at the end of the statement, so thousands
    // of descriptors do not pile up.
    for (std::size_t i = 0; i <= WebRoot::maxFiles; ++i)
        std::ofstream(crowded + "/f" + std::to_string(i) + ".txt");
    try {
        ServerProcess server(withStore({"--web-root", crowded}), directory().file("crowded.log"));
        ADD_FAILURE() << "the server published a folder of more than " << WebRoot::maxFiles << " files";
    } catch (const std::runtime_error& error) {
        // The limit is spelled out in this text while the loop above uses the constant, so a
        // changed limit in the message has to be changed here too.
        EXPECT_NE(std::string(error.what()).find("holds more than 10000 files"), std::string::npos)
            << error.what();
    }
}
