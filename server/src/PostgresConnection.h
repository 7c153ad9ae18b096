#pragma once
// One libpq connection: parameterised statements, text results, reconnection after a failure.

#include <cstdint>
#include <exception>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

// One connection to PostgreSQL. Every statement with values is prepared once per connection and
// run with bound parameters, never by splicing values into SQL text. Not thread-safe: one user at a
// time.
class PostgresConnection {
public:
    // Thrown when the server cannot be reached or the connection broke: the caller answers 503.
    class Broken : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };
    // Thrown for an error of the statement itself (a constraint, a syntax error). sqlState is
    // PostgreSQL's five-character code.
    class Failed : public std::runtime_error {
    public:
        Failed(const std::string& message, std::string sqlState)
            : std::runtime_error(message), sqlState_(std::move(sqlState)) {}
        const std::string& sqlState() const { return sqlState_; }

    private:
        std::string sqlState_;
    };

    // One value to bind: text, a number, or bytes (sent in binary form, for bytea columns).
    struct Value {
        Value(std::string_view text) : data(text) {}                  // NOLINT(google-explicit-constructor)
        Value(const std::string& text) : data(text) {}                // NOLINT(google-explicit-constructor)
        Value(const char* text) : data(text) {}                       // NOLINT(google-explicit-constructor)
        Value(std::int64_t number) : data(std::to_string(number)) {}  // NOLINT(google-explicit-constructor)
        Value(std::span<const unsigned char> bytes)                   // NOLINT(google-explicit-constructor)
            : data(reinterpret_cast<const char*>(bytes.data()), bytes.size()), binary(true) {}
        static Value bytes(std::string_view raw) {
            Value value(raw);
            value.binary = true;
            return value;
        }
        std::string data;
        bool binary = false;
    };

    // The rows of a result, in text form; bytea columns are decoded by bytes().
    class Result {
    public:
        explicit Result(pg_result* result) : result_(result) {}
        Result(Result&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
        Result(const Result&) = delete;
        Result& operator=(const Result&) = delete;
        ~Result();

        int rows() const;
        bool isNull(int row, int column) const;
        std::string_view text(int row, int column) const;
        std::int64_t number(int row, int column) const;
        // A bytea column's bytes (PostgreSQL sends them as \x and hex digits).
        std::string bytes(int row, int column) const;
        // The number of rows a command changed.
        std::int64_t changed() const;
        // The command tag: "COMMIT", "ROLLBACK", "INSERT 0 1", ...
        std::string_view tag() const;

    private:
        pg_result* result_;
    };

    // Keeps the connection string for reconnecting; connects on first use.
    explicit PostgresConnection(std::string url);
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;
    ~PostgresConnection();

    // One statement of a pipeline: a command without values (BEGIN, SAVEPOINT, ...) is sent as it
    // is, one with values is prepared and its values bound.
    struct Statement {
        const char* sql;
        std::vector<Value> values;
    };
    // What became of each statement of a pipeline, in order: its result, or why it failed. After
    // the first failure PostgreSQL skips the rest (no result and no failure of their own).
    struct Outcome {
        std::optional<Result> result;
        std::exception_ptr failure;
    };

    // Runs `sql` (no parameters; may hold several statements) and returns the last result.
    Result exec(const std::string& sql);
    Result exec(const char* sql, std::initializer_list<Value> values);
    // Sends every statement and reads every answer in one round trip (a libpq pipeline). Throws
    // Broken when the connection broke; a failing statement is reported in its Outcome.
    std::vector<Outcome> pipeline(const std::vector<Statement>& statements);
    // True once a statement failed because the connection broke; the next use reconnects.
    bool broken() const;
    // The URL with its password replaced by "***", for messages.
    static std::string redacted(std::string_view url);

private:
    void connect();
    Result check(pg_result* result);
    // The name `sql` is prepared under on this connection, preparing it first when needed.
    const std::string& prepare(const char* sql, int parameters);

    std::string url_;
    pg_conn* connection_ = nullptr;
    // The name each statement was prepared under on this connection.
    std::map<std::string, std::string, std::less<>> prepared_;
};
