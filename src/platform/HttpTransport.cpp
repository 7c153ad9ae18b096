/*
 * Compares media types for responses and owns the app's one transport. The transport is made on
 * first use unless setTransport has put one in place before.
 */
#include "platform/HttpTransport.h"

#include <cctype>
#include <memory>

namespace cascade {

bool HttpResponse::hasContentType(const std::string& mediaType) const {
    // Without a semicolon find gives npos, and substr then keeps the whole string. "Text/HTML ;
    // charset=utf-8" becomes "Text/HTML", which matches "text/html".
    std::string type = contentType.substr(0, contentType.find(';'));
    while (!type.empty() && type.back() == ' ') type.pop_back();
    if (type.size() != mediaType.size()) return false;
    for (size_t i = 0; i < type.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(type[i])) !=
            std::tolower(static_cast<unsigned char>(mediaType[i])))
            return false;
    return true;
}

namespace Http {
namespace {
std::unique_ptr<HttpTransport>& current() {
    static std::unique_ptr<HttpTransport> transport;
    return transport;
}
}  // namespace

HttpTransport& transport() {
    if (!current()) current() = makeTransport();
    return *current();
}

// Destroys the transport held before, so references from transport() end here; after a null one,
// the next transport() call makes a default again.
void setTransport(std::unique_ptr<HttpTransport> transport) {
    current() = std::move(transport);
}

}  // namespace Http

}  // namespace cascade
