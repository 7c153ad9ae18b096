#pragma once
// HttpTransport on libcurl: one worker thread drives a curl multi handle; answers reach the main thread
// through MainThread. Only http and https links are followed, redirects are not, https certificates are
// verified, and every transfer has a connect and a total time-out, so nothing waits for ever.
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/HttpTransport.h"

namespace cascade {

class CurlTransport : public HttpTransport {
public:
    explicit CurlTransport(HttpSettings settings = {});
    // Ends the worker; transfers still running are dropped and their actions never run.
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void send(HttpRequest request, Done done) override;
    int inFlight() const override { return inFlight_->load(); }

private:
    struct Job {
        HttpRequest request;
        Done done;
    };
    void work();

    const HttpSettings settings_;
    void* multi_ = nullptr;  // CURLM*
    std::mutex lock_;
    std::deque<Job> incoming_;
    bool stopping_ = false;
    // Shared with the posted answers, which may run after the transport is gone.
    std::shared_ptr<std::atomic<int>> inFlight_ = std::make_shared<std::atomic<int>>(0);
    std::thread worker_;
};

}  // namespace cascade
