#include "platform/CurlTransport.h"

#include <curl/curl.h>

#include <map>
#include <memory>

#include "platform/MainThread.h"

namespace cascade {
namespace {

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpTransport::Done done;
    HttpResponse response;
    size_t maxBody = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t bytes = size * count;
    if (transfer->response.body.size() + bytes > transfer->maxBody) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer with CURLE_WRITE_ERROR
    }
    transfer->response.body.append(data, bytes);
    return bytes;
}

void globalInit() {
    static const bool once = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)once;
}

}  // namespace

std::unique_ptr<HttpTransport> Http::makeTransport(HttpSettings settings) {
    return std::make_unique<CurlTransport>(std::move(settings));
}

CurlTransport::CurlTransport(HttpSettings settings) : settings_(std::move(settings)) {
    globalInit();
    multi_ = curl_multi_init();
    worker_ = std::thread([this] { work(); });
}

CurlTransport::~CurlTransport() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
    worker_.join();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlTransport::send(HttpRequest request, Done done) {
    ++*inFlight_;
    {
        const std::lock_guard guard(lock_);
        incoming_.push_back({std::move(request), std::move(done)});
    }
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void CurlTransport::work() {
    auto* multi = static_cast<CURLM*>(multi_);
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    // Hands a finished transfer's answer to the main thread.
    const auto finish = [this](std::unique_ptr<Transfer> transfer) {
        MainThread::post([inFlight = inFlight_, done = std::move(transfer->done),
                          response = std::move(transfer->response)] {
            --*inFlight;
            done(response);
        });
    };
    for (;;) {
        std::deque<Job> jobs;
        {
            const std::lock_guard guard(lock_);
            if (stopping_) break;
            jobs.swap(incoming_);
        }
        for (Job& job : jobs) {
            auto transfer = std::make_unique<Transfer>();
            transfer->done = std::move(job.done);
            transfer->maxBody = settings_.maxBodyBytes;
            CURL* easy = curl_easy_init();
            transfer->easy = easy;
            curl_easy_setopt(easy, CURLOPT_URL, job.request.url.c_str());
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!settings_.caFile.empty()) curl_easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
            for (const auto& header : job.request.headers)
                transfer->headers = curl_slist_append(transfer->headers, header.c_str());
            if (job.request.method == "POST") {
                transfer->headers = curl_slist_append(transfer->headers, "Expect:");
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(job.request.body.size()));
                curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, job.request.body.c_str());
            }
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
            if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
                transfer->response.transportError = "the request could not be started";
                finish(std::move(transfer));
                continue;
            }
            running.emplace(easy, std::move(transfer));
        }

        int stillRunning = 0;
        curl_multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            curl_multi_remove_handle(multi, easy);
            auto found = running.find(easy);
            if (found == running.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            running.erase(found);
            HttpResponse& response = transfer->response;
            if (result == CURLE_OK) {
                curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
                const char* type = nullptr;
                curl_easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
                if (type) response.contentType = type;
            } else {
                response.body.clear();
                response.transportError =
                    transfer->tooLarge
                        ? "the answer is larger than " + std::to_string(settings_.maxBodyBytes) + " bytes"
                    : transfer->errorText[0] ? transfer->errorText
                                             : curl_easy_strerror(result);
            }
            finish(std::move(transfer));
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : running) curl_multi_remove_handle(multi, easy);
}

}  // namespace cascade
