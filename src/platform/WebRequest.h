#pragma once
// A GET web request that a timed routine can wait for:
//
//     auto request = WebRequest::Get(url);
//     co_await request->wait();
//     if (request->succeeded()) use(request->text());
//
// The answer is kept by the request itself, so a routine that dies while waiting leaves nothing behind
// that the answer could touch.
#include <memory>
#include <string>

#include "platform/HttpTransport.h"
#include "platform/Routine.h"

namespace cascade {

class WebRequest {
public:
    static std::shared_ptr<WebRequest> Get(std::string url);

    const std::string& url() const { return url_; }
    bool isDone() const { return done_; }
    // An answer with a 2xx status arrived.
    bool succeeded() const { return done_ && response_.succeeded(); }
    const HttpResponse& response() const { return response_; }
    const std::string& text() const { return response_.body; }
    // A line for the log: the status or the transport's reason.
    std::string errorText() const;
    // Awaitable in a routine: resumes once the request is done.
    WaitUntil wait() const;

private:
    std::string url_;
    bool done_ = false;
    HttpResponse response_;
};

}  // namespace cascade
