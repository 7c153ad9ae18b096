#pragma once
// HttpTransport on the browser's fetch (the browser build only): the browser sends the requests itself, and
// each answer is handed to the main thread's queue (MainThread) as the curl transport does on the desktop.
// Redirects are refused rather than followed, no cookies or other credentials go along, and every request has
// a total time-out, so nothing waits for ever. The page and its backend share one origin, so no
// cross-origin rules are involved in the usual set-up.
#include <map>
#include <memory>

#include "platform/HttpTransport.h"

namespace cascade {

class FetchTransport : public HttpTransport {
public:
    explicit FetchTransport(HttpSettings settings = {});
    // Aborts the fetches still running; their actions never run.
    ~FetchTransport() override;
    FetchTransport(const FetchTransport&) = delete;
    FetchTransport& operator=(const FetchTransport&) = delete;

    void send(HttpRequest request, Done done) override;
    int inFlight() const override { return *inFlight_; }

    // A fetch of this transport ended (called from the JavaScript half through the module's export).
    void finished(int id, HttpResponse response);

private:
    const HttpSettings settings_;
    std::map<int, Done> running_;
    // Shared with the posted answers, which may run after the transport is gone.
    std::shared_ptr<int> inFlight_ = std::make_shared<int>(0);
};

}  // namespace cascade
