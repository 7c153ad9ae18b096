/*
 * The transport's callback shares ownership of the request, so the answer has somewhere to go even
 * if the caller drops it.
 */
#include "platform/WebRequest.h"

namespace cascade {

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
    auto request = std::make_shared<WebRequest>();
    request->url_ = url;
    HttpRequest get;
    get.url = std::move(url);
    Http::transport().send(std::move(get), [request](HttpResponse response) {
        request->response_ = std::move(response);
        request->done_ = true;
    });
    return request;
}

std::string WebRequest::errorText() const {
    if (!done_) return "not done";
    if (!response_.answered()) return response_.transportError;
    return "HTTP " + std::to_string(response_.status);
}

// Holds a plain pointer, so the waiting routine must keep its shared pointer until the wait ends.
WaitUntil WebRequest::wait() const {
    return WaitUntil{[self = this] { return self->done_; }};
}

}  // namespace cascade
