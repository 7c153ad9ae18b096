/*
 * Sends HTTP requests through the browser's fetch and hands each answer to its callback as a task
 * for the main thread. send files the request under a new id twice, the callback in running_ and
 * the transport in owners(), and then starts the JavaScript side. cascade_fetch_done looks the
 * transport up by that id and passes the answer to finished, which posts the callback. Destroying
 * a transport removes its ids on both sides, so answers still under way are dropped.
 */
#include "platform/FetchTransport.h"

#include <emscripten.h>

#include <cstdint>
#include <string>
#include <utility>

#include "platform/MainThread.h"

// Starts one fetch. headers holds "Name: value" lines separated by newlines. The answer comes back through
// cascade_fetch_done, exactly once, unless cascade_fetch_abort ran first.
EM_JS(void, cascade_fetch_start,
      (int id, const char* method, const char* url, const char* headers, const char* body, int bodyLength,
       int timeoutMs, int maxBytes),
      {
          var fetches = Module.cascadeFetches || (Module.cascadeFetches = {});
          var controller = new AbortController();
          var timedOut = false;
          var timer = setTimeout(
              function() {
                  // Set before the abort so that the catch handler can tell a timeout from other
                  // failures. The timer runs until finish, so the limit covers reading the body
                  // too.
                  timedOut = true;
                  controller.abort();
              },
              timeoutMs);
          fetches[id] = controller;
          var init = {
              method : UTF8ToString(method),
              headers : {},
              signal : controller.signal,
              redirect : "error",
              credentials : "omit",
              cache : "no-store"
          };
          UTF8ToString(headers).split("\n").forEach(function(line) {
              var colon = line.indexOf(":");
              // Splitting at the first colon keeps later ones in the value: "X-Time: 10:30" gives
              // "10:30". The test also skips the empty piece after the last newline.
              if (colon > 0) init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
          });
          if (init.method == "POST") init.body = HEAPU8.slice(body, body + bodyLength);
          var text = function(value) {
              // The extra byte is for the terminating zero, which lengthBytesUTF8 does not count.
              var size = lengthBytesUTF8(value) + 1;
              var pointer = _malloc(size);
              stringToUTF8(value, pointer, size);
              return pointer;
          };
          var finish = function(status, type, bytes, error) {
              clearTimeout(timer);
              // The entry in fetches is the right to answer: it is gone after the first finish or
              // an abort, so a later call ends here.
              if (!(id in fetches)) return;
              delete fetches[id];
              var typePointer = text(type);
              var errorPointer = text(error);
              // The added byte keeps the allocation from being zero-sized for an empty body.
              var bodyPointer = _malloc(bytes.length + 1);
              // Done after the allocations, because a growing heap can replace the HEAPU8 view.
              HEAPU8.set(bytes, bodyPointer);
              _cascade_fetch_done(id, status, typePointer, bodyPointer, bytes.length, errorPointer);
              // The buffers can go at once, since cascade_fetch_done copies what it needs before
              // returning.
              _free(typePointer);
              _free(errorPointer);
              _free(bodyPointer);
          };
          var none = new Uint8Array(0);
          var tooLarge = "the answer is larger than " + maxBytes + " bytes";
          fetch(UTF8ToString(url), init)
              .then(function(response) {
                  // A missing length reads as null, which Number turns into 0, so the request goes
                  // on and the real size is checked after the download. Calling finish before
                  // abort makes the size the reported error.
                  if (Number(response.headers.get("Content-Length")) > maxBytes) {
                      finish(0, "", none, tooLarge);
                      controller.abort();
                      return;
                  }
                  return response.arrayBuffer().then(function(buffer) {
                      if (buffer.byteLength > maxBytes)
                          finish(0, "", none, tooLarge);
                      else
                          finish(response.status, response.headers.get("Content-Type") || "",
                                 new Uint8Array(buffer), "");
                  });
              })
              .catch(function(e) {
                  // Network failures, refused redirects and aborts end here with status 0. An HTTP
                  // error such as 404 is an ordinary answer and keeps its status.
                  finish(0, "", none,
                         timedOut ? "no answer within " + timeoutMs + " ms" : String((e && e.message) || e));
              });
      });

// The entry is deleted before the abort, so the rejection it causes reaches finish, which stops
// the timer and reports nothing.
EM_JS(void, cascade_fetch_abort, (int id), {
    var fetches = Module.cascadeFetches || {};
    var controller = fetches[id];
    delete fetches[id];
    if (controller) controller.abort();
});

namespace cascade {
namespace {

// Fetch ids are unique across transports, so an answer finds the transport that sent it, if it still lives.
int nextId = 1;
std::map<int, FetchTransport*>& owners() {
    static std::map<int, FetchTransport*> map;
    return map;
}

}  // namespace

std::unique_ptr<HttpTransport> Http::makeTransport(HttpSettings settings) {
    return std::make_unique<FetchTransport>(std::move(settings));
}

FetchTransport::FetchTransport(HttpSettings settings) : settings_(std::move(settings)) {}

FetchTransport::~FetchTransport() {
    for (const auto& [id, done] : running_) {
        cascade_fetch_abort(id);
        owners().erase(id);
    }
}

void FetchTransport::send(HttpRequest request, Done done) {
    const int id = nextId++;
    // Counts a request until its callback is about to run, not just until the bytes arrive.
    ++*inFlight_;
    running_.emplace(id, std::move(done));
    owners()[id] = this;
    std::string headers;
    for (const std::string& header : request.headers) headers += header + "\n";
    // The pointers need to last only for this call: the strings are converted and a POST body is
    // copied before it returns.
    cascade_fetch_start(id, request.method.c_str(), request.url.c_str(), headers.c_str(), request.body.data(),
                        static_cast<int>(request.body.size()), static_cast<int>(settings_.totalTimeoutMs),
                        static_cast<int>(settings_.maxBodyBytes));
}

void FetchTransport::finished(int id, HttpResponse response) {
    const auto found = running_.find(id);
    if (found == running_.end()) return;
    Done done = std::move(found->second);
    running_.erase(found);
    // The task captures the counter and not the transport, so it can still run after the transport
    // is destroyed. The count drops first, so the callback no longer sees its own request in it.
    MainThread::post([inFlight = inFlight_, done = std::move(done), response = std::move(response)] {
        --*inFlight;
        done(response);
    });
}

}  // namespace cascade

extern "C" EMSCRIPTEN_KEEPALIVE void cascade_fetch_done(int id, int status, const char* contentType,
                                                        const char* body, int bodyLength, const char* error) {
    const auto owner = cascade::owners().find(id);
    if (owner == cascade::owners().end()) return;
    cascade::FetchTransport* transport = owner->second;
    cascade::owners().erase(owner);
    cascade::HttpResponse response;
    response.status = status;
    response.contentType = contentType;
    response.transportError = error;
    // The length is passed along because the body has no terminating zero and may contain zero
    // bytes. After a transport error the body stays empty.
    if (response.transportError.empty()) response.body.assign(body, static_cast<size_t>(bodyLength));
    transport->finished(id, std::move(response));
}
