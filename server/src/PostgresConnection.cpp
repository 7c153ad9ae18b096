// One libpq connection: parameterised statements, text results, reconnection after a failure.

#include "PostgresConnection.h"

#include <libpq-fe.h>

#include <charconv>
#include <exception>
#include <optional>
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
    const auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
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
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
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
    if (PQstatus(connection_) != CONNECTION_OK || sqlState.rfind("08", 0) == 0 ||
        sqlState.rfind("57P", 0) == 0) {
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

const std::string& PostgresConnection::prepare(const char* sql, int parameters) {
    auto name = prepared_.find(std::string_view(sql));
    if (name == prepared_.end()) {
        std::string next = "s" + std::to_string(prepared_.size());
        check(PQprepare(connection_, next.c_str(), sql, parameters, nullptr));
        name = prepared_.emplace(sql, std::move(next)).first;
    }
    return name->second;
}

namespace {

struct Parameters {
    explicit Parameters(std::span<const PostgresConnection::Value> values) {
        data.reserve(values.size());
        lengths.reserve(values.size());
        formats.reserve(values.size());
        for (const auto& value : values) {
            data.push_back(value.data.data());
            lengths.push_back(static_cast<int>(value.data.size()));
            formats.push_back(value.binary ? 1 : 0);
        }
    }
    int count() const { return static_cast<int>(data.size()); }
    std::vector<const char*> data;
    std::vector<int> lengths;
    std::vector<int> formats;
};

}  // namespace

PostgresConnection::Result PostgresConnection::exec(const char* sql, std::initializer_list<Value> values) {
    connect();
    const Parameters parameters(std::span(values.begin(), values.size()));
    const auto& name = prepare(sql, parameters.count());
    return check(PQexecPrepared(connection_, name.c_str(), parameters.count(), parameters.data.data(),
                                parameters.lengths.data(), parameters.formats.data(), 0));
}

std::vector<PostgresConnection::Outcome> PostgresConnection::pipeline(
    const std::vector<Statement>& statements) {
    connect();
    // Statements are prepared before the pipeline starts (PQprepare waits for its answer).
    std::vector<const std::string*> names;
    names.reserve(statements.size());
    for (const auto& statement : statements) {
        names.push_back(statement.values.empty()
                            ? nullptr
                            : &prepare(statement.sql, static_cast<int>(statement.values.size())));
    }
    const auto lost = [&] {
        const std::string why = PQerrorMessage(connection_);
        PQfinish(connection_);
        connection_ = nullptr;
        return Broken("postgres: " + why);
    };
    if (PQenterPipelineMode(connection_) != 1) throw lost();
    bool sent = true;
    for (std::size_t i = 0; i < statements.size() && sent; ++i) {
        if (names[i] == nullptr) {
            sent = PQsendQueryParams(connection_, statements[i].sql, 0, nullptr, nullptr, nullptr, nullptr,
                                     0) == 1;
        } else {
            const Parameters parameters(statements[i].values);
            sent = PQsendQueryPrepared(connection_, names[i]->c_str(), parameters.count(),
                                       parameters.data.data(), parameters.lengths.data(),
                                       parameters.formats.data(), 0) == 1;
        }
    }
    sent = sent && PQpipelineSync(connection_) == 1;
    if (!sent) throw lost();
    // Every answer is read up to the sync, even after a failure, so that the connection is usable
    // again.
    std::vector<Outcome> outcomes(statements.size());
    for (auto& outcome : outcomes) {
        pg_result* result = PQgetResult(connection_);
        if (result == nullptr) throw lost();
        if (PQresultStatus(result) == PGRES_PIPELINE_ABORTED) {
            PQclear(result);
        } else {
            try {
                outcome.result.emplace(check(result));
            } catch (const Broken&) {
                throw;
            } catch (...) {
                outcome.failure = std::current_exception();
            }
        }
        if (PQgetResult(connection_) != nullptr) throw lost();
    }
    pg_result* sync = PQgetResult(connection_);
    const bool synced = sync != nullptr && PQresultStatus(sync) == PGRES_PIPELINE_SYNC;
    if (sync != nullptr) PQclear(sync);
    if (!synced || PQexitPipelineMode(connection_) != 1) throw lost();
    return outcomes;
}
