#pragma once
// The way web requests leave the app. Callers hand over a request and an action; the transport sends it off
// the main thread and runs the action on the main thread (through MainThread) once the answer or the failure
// is in. The desktop build uses libcurl (CurlTransport), the browser build the browser's fetch
// (FetchTransport).
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace cascade {

struct HttpRequest {
    std::string method = "GET";  // GET or POST
    std::string url;
    std::vector<std::string> headers;  // "Name: value"
    std::string body;                  // sent with POST
};

struct HttpResponse {
    long status = 0;  // the HTTP status; 0 when no answer arrived
    std::string contentType;
    std::string body;
    // Why no answer arrived (refused, timed out, too large, bad link); empty when one did.
    std::string transportError;

    bool answered() const { return transportError.empty(); }
    bool succeeded() const { return answered() && status >= 200 && status < 300; }
    // Whether the content type names this media type (parameters such as "; charset" ignored).
    bool hasContentType(const std::string& mediaType) const;
};

struct HttpSettings {
    long connectTimeoutMs = 3000;
    long totalTimeoutMs = 10000;
    std::string caFile;  // a PEM file of trusted certificates for https; empty: the system's
    size_t maxBodyBytes = size_t{4} * 1024 * 1024;
};

class HttpTransport {
public:
    using Done = std::function<void(HttpResponse)>;
    virtual ~HttpTransport() = default;
    // Sends the request and returns at once; `done` runs later on the main thread, exactly once (unless the
    // transport is destroyed first).
    virtual void send(HttpRequest request, Done done) = 0;
    // Requests sent whose action has not run yet.
    virtual int inFlight() const = 0;
};

namespace Http {

// The transport of the app; made with default settings on first use.
HttpTransport& transport();
void setTransport(std::unique_ptr<HttpTransport> transport);
// This platform's transport: libcurl on the desktop, fetch in the browser.
std::unique_ptr<HttpTransport> makeTransport(HttpSettings settings = {});

}  // namespace Http

}  // namespace cascade
