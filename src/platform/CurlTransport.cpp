#include "platform/CurlTransport.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "platform/LoadedLibrary.h"
#include "platform/MainThread.h"

namespace cascade {
namespace {

// libcurl and the libraries under it (TLS, Kerberos, LDAP, SSH: some thirty) take several milliseconds to
// load and link, which the game would spend before its first frame; the worker thread loads them instead.
struct Curl {
    decltype(&curl_global_init) global_init;
    decltype(&curl_multi_init) multi_init;
    decltype(&curl_multi_cleanup) multi_cleanup;
    decltype(&curl_multi_wakeup) multi_wakeup;
    decltype(&curl_multi_add_handle) multi_add_handle;
    decltype(&curl_multi_remove_handle) multi_remove_handle;
    decltype(&curl_multi_perform) multi_perform;
    decltype(&curl_multi_info_read) multi_info_read;
    decltype(&curl_multi_poll) multi_poll;
    decltype(&curl_easy_init) easy_init;
    decltype(&curl_easy_cleanup) easy_cleanup;
    decltype(&curl_easy_setopt) easy_setopt;
    decltype(&curl_easy_getinfo) easy_getinfo;
    decltype(&curl_easy_strerror) easy_strerror;
    decltype(&curl_slist_append) slist_append;
    decltype(&curl_slist_free_all) slist_free_all;
};

// Debian's libcurl for GnuTLS, else the one for OpenSSL: both speak https with the same checks, and both
// bring OpenSSL under their SSH library, but only the OpenSSL one needs it started (see below), which costs
// some 2 MiB of its pages.
void* openLibrary() {
    for (const char* name : {"libcurl-gnutls.so.4", "libcurl.so.4"})
        if (void* library = dlopen(name, RTLD_NOW | RTLD_LOCAL)) return library;
    return nullptr;
}

// The library, loaded and set up once for every transport; null when it cannot be (every request then
// fails with a transport error).
const Curl* curl() {
    static const Curl* loaded = []() -> const Curl* {
        void* library = openLibrary();
        if (!library) return nullptr;
        static Curl functions;
        FunctionBinder bind(library);
        bind(functions.global_init, "curl_global_init");
        bind(functions.multi_init, "curl_multi_init");
        bind(functions.multi_cleanup, "curl_multi_cleanup");
        bind(functions.multi_wakeup, "curl_multi_wakeup");
        bind(functions.multi_add_handle, "curl_multi_add_handle");
        bind(functions.multi_remove_handle, "curl_multi_remove_handle");
        bind(functions.multi_perform, "curl_multi_perform");
        bind(functions.multi_info_read, "curl_multi_info_read");
        bind(functions.multi_poll, "curl_multi_poll");
        bind(functions.easy_init, "curl_easy_init");
        bind(functions.easy_cleanup, "curl_easy_cleanup");
        bind(functions.easy_setopt, "curl_easy_setopt");
        bind(functions.easy_getinfo, "curl_easy_getinfo");
        bind(functions.easy_strerror, "curl_easy_strerror");
        bind(functions.slist_append, "curl_slist_append");
        bind(functions.slist_free_all, "curl_slist_free_all");
        if (!bind.complete()) return nullptr;
        // OpenSSL, under libcurl, would set up an exit handler as it starts; a program ending while this
        // thread is still starting it would run that handler in the middle of the start. Told so first, it
        // sets none (the process's end frees everything anyway).
        if (auto init = loadedFunction<int (*)(uint64_t, const void*)>(library, "OPENSSL_init_crypto")) {
            constexpr uint64_t kNoExitHandler = 0x00080000;  // OPENSSL_INIT_NO_ATEXIT
            init(kNoExitHandler, nullptr);
        }
        // curl_global_init starts the SSH library, and that starts OpenSSL's algorithms for itself, whatever
        // protocols are used. The transport allows only http and https, never SSH: started here first without
        // its cryptography, the SSH library counts as started when libcurl starts it.
        if (auto init = loadedFunction<int (*)(int)>(library, "libssh2_init")) {
            constexpr int kNoCrypto = 0x0001;  // LIBSSH2_INIT_NO_CRYPTO
            init(kNoCrypto);
        }
        if (functions.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &functions;
    }();
    return loaded;
}

struct Transfer {
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    HttpTransport::Done done;
    HttpResponse response;
    size_t maxBody = 0;
    bool tooLarge = false;
    char errorText[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        if (easy) curl()->easy_cleanup(easy);
        if (headers) curl()->slist_free_all(headers);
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

}  // namespace

std::unique_ptr<HttpTransport> Http::makeTransport(HttpSettings settings) {
    return std::make_unique<CurlTransport>(std::move(settings));
}

CurlTransport::CurlTransport(HttpSettings settings) : settings_(std::move(settings)) {
    worker_ = std::thread([this] { work(); });
}

CurlTransport::~CurlTransport() {
    {
        const std::lock_guard guard(lock_);
        stopping_ = true;
        if (multi_) curl()->multi_wakeup(static_cast<CURLM*>(multi_));
    }
    worker_.join();
    if (multi_) curl()->multi_cleanup(static_cast<CURLM*>(multi_));
}

void CurlTransport::send(HttpRequest request, Done done) {
    ++*inFlight_;
    {
        const std::lock_guard guard(lock_);
        incoming_.push_back({std::move(request), std::move(done)});
        // Until the worker has its multi handle it has not begun to wait, and finds the job when it does.
        if (multi_) curl()->multi_wakeup(static_cast<CURLM*>(multi_));
    }
}

void CurlTransport::work() {
    const Curl* const api = curl();
    CURLM* const multi = api ? api->multi_init() : nullptr;
    {
        const std::lock_guard guard(lock_);
        multi_ = multi;
    }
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
        if (!multi) {
            // Without the library every request fails at once; the worker looks for more now and then.
            for (Job& job : jobs) {
                auto transfer = std::make_unique<Transfer>();
                transfer->done = std::move(job.done);
                transfer->response.transportError = "libcurl could not be loaded";
                finish(std::move(transfer));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        for (Job& job : jobs) {
            auto transfer = std::make_unique<Transfer>();
            transfer->done = std::move(job.done);
            transfer->maxBody = settings_.maxBodyBytes;
            CURL* easy = api->easy_init();
            transfer->easy = easy;
            api->easy_setopt(easy, CURLOPT_URL, job.request.url.c_str());
            api->easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
            api->easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
            api->easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            api->easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, settings_.connectTimeoutMs);
            api->easy_setopt(easy, CURLOPT_TIMEOUT_MS, settings_.totalTimeoutMs);
            api->easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
            api->easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
            if (!settings_.caFile.empty()) api->easy_setopt(easy, CURLOPT_CAINFO, settings_.caFile.c_str());
            api->easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
            api->easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
            api->easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
            for (const auto& header : job.request.headers)
                transfer->headers = api->slist_append(transfer->headers, header.c_str());
            if (job.request.method == "POST") {
                transfer->headers = api->slist_append(transfer->headers, "Expect:");
                api->easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(job.request.body.size()));
                api->easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, job.request.body.c_str());
            }
            api->easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
            if (api->multi_add_handle(multi, easy) != CURLM_OK) {
                transfer->response.transportError = "the request could not be started";
                finish(std::move(transfer));
                continue;
            }
            running.emplace(easy, std::move(transfer));
        }

        int stillRunning = 0;
        api->multi_perform(multi, &stillRunning);
        int queued = 0;
        while (CURLMsg* message = api->multi_info_read(multi, &queued)) {
            if (message->msg != CURLMSG_DONE) continue;
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            api->multi_remove_handle(multi, easy);
            auto found = running.find(easy);
            if (found == running.end()) continue;
            std::unique_ptr<Transfer> transfer = std::move(found->second);
            running.erase(found);
            HttpResponse& response = transfer->response;
            if (result == CURLE_OK) {
                api->easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &response.status);
                const char* type = nullptr;
                api->easy_getinfo(easy, CURLINFO_CONTENT_TYPE, &type);
                if (type) response.contentType = type;
            } else {
                response.body.clear();
                response.transportError =
                    transfer->tooLarge
                        ? "the answer is larger than " + std::to_string(settings_.maxBodyBytes) + " bytes"
                    : transfer->errorText[0] ? transfer->errorText
                                             : api->easy_strerror(result);
            }
            finish(std::move(transfer));
        }
        api->multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [easy, transfer] : running) api->multi_remove_handle(multi, easy);
}

}  // namespace cascade
