// One libpq connection: parameterised statements, text results, reconnection after a failure.

#include "PostgresConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <vector>

PostgresConnection::Result::~Result() {
    if (result_ != nullptr) PQclear(result_);
}

int PostgresConnection::Result::rows() const {
    return PQntuples(result_);
}

bool PostgresConnection::Result::isNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

std::string_view PostgresConnection::Result::text(int row, int column) const {
    return {PQgetvalue(result_, row, column), static_cast<std::size_t>(PQgetlength(result_, row, column))};
}

std::int64_t PostgresConnection::Result::number(int row, int column) const {
    const auto value = text(row, column);
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size())
        throw std::runtime_error("postgres: not a number in column " + std::to_string(column));
    return number;
}

std::string PostgresConnection::Result::bytes(int row, int column) const {
    const auto value = text(row, column);
    if (value.size() < 2 || value[0] != '\\' || value[1] != 'x' || value.size() % 2 != 0)
        throw std::runtime_error("postgres: bytea column " + std::to_string(column) + " is not in hex form");
    const auto digit = [](char c) {
        return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
    };
    std::string out;
    out.reserve(value.size() / 2 - 1);
    for (std::size_t i = 2; i < value.size(); i += 2)
        out.push_back(static_cast<char>(digit(value[i]) * 16 + digit(value[i + 1])));
    return out;
}

std::int64_t PostgresConnection::Result::changed() const {
    const char* text = PQcmdTuples(result_);
    return text[0] == '\0' ? 0 : std::stoll(text);
}

std::string_view PostgresConnection::Result::tag() const {
    return PQcmdStatus(result_);
}

PostgresConnection::PostgresConnection(std::string url) : url_(std::move(url)) {}

PostgresConnection::~PostgresConnection() {
    if (connection_ != nullptr) PQfinish(connection_);
}

std::string PostgresConnection::redacted(std::string_view url) {
    // postgresql://user:password@host/db: the password is between the first ':' after the scheme
    // and the '@' that ends the user part.
    const auto scheme = url.find("://");
    if (scheme == std::string_view::npos) return std::string(url);
    const auto at = url.find('@', scheme + 3);
    const auto colon = url.find(':', scheme + 3);
    std::string out(url);
    if (at != std::string_view::npos && colon != std::string_view::npos && colon < at)
        out.replace(colon + 1, at - colon - 1, "***");
    // A password given as a query parameter (?password=...) is hidden as well.
    const auto parameter = out.find("password=");
    if (parameter != std::string::npos) {
        const auto end = out.find('&', parameter);
        out.replace(parameter + 9, end == std::string::npos ? std::string::npos : end - parameter - 9, "***");
    }
    return out;
}

void PostgresConnection::connect() {
    if (connection_ != nullptr && PQstatus(connection_) == CONNECTION_OK) return;
    if (connection_ != nullptr) PQfinish(connection_);
    prepared_.clear();
    connection_ = PQconnectdb(url_.c_str());
    if (PQstatus(connection_) != CONNECTION_OK) {
        std::string why = PQerrorMessage(connection_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        PQfinish(connection_);
        connection_ = nullptr;
        throw Broken("cannot connect to PostgreSQL at " + redacted(url_) + ": " + why);
    }
    // Notices (such as "relation already exists, skipping") are not for the server's log.
    PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
}

bool PostgresConnection::broken() const {
    return connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK;
}

PostgresConnection::Result PostgresConnection::check(pg_result* result) {
    const auto status = PQresultStatus(result);
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(result);
    std::string why = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection_);
    while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string sqlState = state != nullptr ? state : "";
    if (result != nullptr) PQclear(result);
    // Class 08 is a connection failure; 57P01 to 57P03 are the server shutting down or starting.
    if (PQstatus(connection_) != CONNECTION_OK || sqlState.rfind("08", 0) == 0 || sqlState.rfind("57P", 0) == 0) {
        // The next use connects again.
        PQfinish(connection_);
        connection_ = nullptr;
        throw Broken("postgres: " + why);
    }
    throw Failed("postgres: " + why, sqlState);
}

PostgresConnection::Result PostgresConnection::exec(const std::string& sql) {
    connect();
    return check(PQexec(connection_, sql.c_str()));
}

PostgresConnection::Result PostgresConnection::exec(const char* sql, std::initializer_list<Value> values) {
    connect();
    std::vector<const char*> data;
    std::vector<int> lengths;
    std::vector<int> formats;
    data.reserve(values.size());
    lengths.reserve(values.size());
    formats.reserve(values.size());
    for (const auto& value : values) {
        data.push_back(value.data.data());
        lengths.push_back(static_cast<int>(value.data.size()));
        formats.push_back(value.binary ? 1 : 0);
    }
    auto name = prepared_.find(std::string_view(sql));
    if (name == prepared_.end()) {
        std::string next = "s" + std::to_string(prepared_.size());
        check(PQprepare(connection_, next.c_str(), sql, static_cast<int>(values.size()), nullptr));
        name = prepared_.emplace(sql, std::move(next)).first;
    }
    return check(PQexecPrepared(connection_, name->second.c_str(), static_cast<int>(values.size()), data.data(),
                                lengths.data(), formats.data(), 0));
}
