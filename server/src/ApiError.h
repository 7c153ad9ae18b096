#pragma once
// The error answer of a request: HTTP status, DETAILS value, message and field, as a JSON body.

#include <stdexcept>
#include <string>

// An error answer for the client: a 4xx (or 5xx) status, a DETAILS value from the protocol's list,
// a human-readable message and optionally the field at fault. Thrown by validation and routing.
class ApiError : public std::runtime_error {
public:
    ApiError(unsigned status, std::string details, const std::string& message, std::string field = {});

    unsigned status() const { return status_; }
    const std::string& details() const { return details_; }
    const std::string& field() const { return field_; }
    // Seconds a client should wait before retrying (a Retry-After header), 0 for none.
    unsigned retryAfter() const { return retryAfter_; }
    ApiError& withRetryAfter(unsigned seconds) {
        retryAfter_ = seconds;
        return *this;
    }

    // The JSON answer body: {"error":{"DETAILS":...,"message":...,"field":...}}.
    std::string body() const;

private:
    unsigned status_;
    std::string details_;
    std::string field_;
    unsigned retryAfter_ = 0;
};
