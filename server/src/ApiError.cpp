// The error answer of a request: HTTP status, DETAILS value, message and field, as a JSON body.

#include "ApiError.h"

#include <nlohmann/json.hpp>

ApiError::ApiError(unsigned status, std::string details, const std::string& message, std::string field)
    : std::runtime_error(message), status_(status), details_(std::move(details)), field_(std::move(field)) {}

std::string ApiError::body() const {
    nlohmann::json error = {{"DETAILS", details_}, {"message", what()}};
    if (!field_.empty()) error["field"] = field_;
    return nlohmann::json{{"error", error}}.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}
