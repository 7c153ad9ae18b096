// libFuzzer target for everything that reads client bytes before any storage is touched: the
// HTTP/1.1 parser with the server's limits, routing, token syntax, address headers, the body and
// query validators, and the web root's path look-up and its caching and encoding headers. A crash, a
// sanitizer report or any exception other than ApiError (which the server would turn into a 500) is a
// finding.
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "AddressRules.h"
#include "ApiError.h"
#include "ApiHandler.h"
#include "FlagStore.h"
#include "HttpSession.h"
#include "RequestValidator.h"
#include "SessionTokens.h"
#include "TextRules.h"
#include "WebRoot.h"

namespace {

namespace http = boost::beast::http;

const AddressRules& rules() {
    static const AddressRules instance({"127.0.0.1", "10.0.0.0/8", "::1"});
    return instance;
}

// A small web root in a temporary folder, made once.
const WebRoot& webRoot() {
    static const WebRoot instance = [] {
        const auto folder = std::filesystem::temp_directory_path() / "cascade-server-fuzz-web";
        std::filesystem::create_directories(folder / "assets");
        std::ofstream(folder / "index.html") << "<!doctype html>";
        std::ofstream(folder / "assets" / "app.3f9c2a1b.js") << "answer = 42;";
        return WebRoot(folder.string());
    }();
    return instance;
}

template <class Check>
void expectOnlyApiErrors(Check check) {
    try {
        check();
    } catch (const ApiError& error) {
        if (error.status() < 400 || error.status() > 499) __builtin_trap();
        (void)error.body();
    }
}

void validateBody(std::uint8_t selector, std::string_view body) {
    expectOnlyApiErrors([&] {
        switch (selector % 4) {
            case 0:
                RequestValidator::registration(body);
                break;
            case 1:
                RequestValidator::signIn(body);
                break;
            case 2:
                RequestValidator::event(body);
                break;
            default:
                RequestValidator::count(body);
                break;
        }
    });
}

void handleRequest(std::string_view bytes) {
    using Session = HttpSession<boost::beast::tcp_stream>;
    // The session refuses folded header lines before parsing, and never reads more than readLimit
    // ahead of the parser.
    const auto headerEnd = bytes.find("\r\n\r\n");
    if (headerEnd != std::string_view::npos && Session::hasFoldedLine(bytes.substr(0, headerEnd + 4))) return;
    if (bytes.size() > Session::readLimit) bytes = bytes.substr(0, Session::readLimit);
    http::request_parser<http::string_body> parser;
    parser.header_limit(Session::headerLimit);
    parser.body_limit(Session::bodyLimit);
    parser.eager(true);
    boost::beast::error_code error;
    parser.put(boost::asio::buffer(bytes.data(), bytes.size()), error);
    if (error || !parser.is_done()) return;
    const auto& message = parser.get();
    const std::string_view target = message.target();
    const auto mark = target.find('?');
    const auto path = target.substr(0, mark);
    const auto query = mark == std::string_view::npos ? std::string_view{} : target.substr(mark + 1);

    const std::string_view authorization = message[http::field::authorization];
    if (authorization.size() > 7) (void)SessionTokens::wellFormed(authorization.substr(7));
    (void)rules().clientAddress(boost::asio::ip::make_address("127.0.0.1"), Session::forwardedFor(message));
    if (const WebRoot::File* file = webRoot().find(path)) {
        const char* coding = "";
        (void)WebRoot::etagMatches(message[http::field::if_none_match],
                                   file->bodyFor(message[http::field::accept_encoding], coding).etag);
    }
    (void)WebRoot::parseHttpDate(message[http::field::if_modified_since]);

    expectOnlyApiErrors([&] {
        switch (ApiHandler::route(path)) {
            case ApiHandler::Route::registration:
                RequestValidator::registration(message.body());
                break;
            case ApiHandler::Route::authenticate:
                RequestValidator::signIn(message.body());
                break;
            case ApiHandler::Route::event:
                RequestValidator::event(message.body());
                break;
            case ApiHandler::Route::top:
            case ApiHandler::Route::aroundMe:
                RequestValidator::count(query);
                break;
            case ApiHandler::Route::flag:
                (void)FlagStore::validName(path.substr(7));
                break;
            default:
                break;
        }
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // Inputs that start like a request line go through the HTTP parser; others are bodies.
    if (data[0] >= 'A' && data[0] <= 'Z') {
        handleRequest(bytes);
    } else {
        validateBody(data[0], bytes.substr(1));
        (void)TextRules::utf8Length(bytes);
        std::int64_t value = 0;
        (void)TextRules::parseInt64(bytes.substr(1), value);
    }
    return 0;
}
