/*
 * Sends the server requests that are wrong in one way each and checks that it refuses them with
 * the expected status and error code, stores nothing and keeps answering. Bad bodies, paths and
 * methods come from a table sent through the normal client, while broken HTTP is written to the
 * connection as raw bytes. The fixture first saves known values for one player, and the tests of
 * refused requests finish by reading them back. The last two tests cover input that must work:
 * pipelined requests, and text that looks like SQL or fills the length limit.
 */
#include <string>
#include <vector>

#include "ServerFixture.h"

namespace {

// One request and the refusal it must get. The fields are filled by position in the table, so
// their order here must match the rows.
struct BadCase {
    // Names the case in failure messages, as the rows share one loop.
    const char* what;
    std::string method;
    std::string target;
    std::string body;
    bool withToken;  // send the fixture player's valid token
    unsigned status;
    // Error code, compared exactly, so a refusal for a different reason with the same status still
    // fails.
    std::string details;
    std::string field;  // expected "field" of the error; empty: no field expected
};

// Inserts the attributes as they are, without parsing or escaping, so that a row can send
// duplicate keys, wrong types or invalid bytes. For example, "[]" gives
// {"eventKey":"SAVE_PLAYER","attributes":[]}.
std::string saveBody(const std::string& attributes) {
    return R"({"eventKey":"SAVE_PLAYER","attributes":)" + attributes + "}";
}

// Repeats a whole string, which multi-byte characters need: 65 times the two bytes of one accented
// letter makes 65 characters but 130 bytes.
std::string repeated(const std::string& unit, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += unit;
    return out;
}

// A row should break one rule only, or the answer depends on which check runs first. Where two
// could apply, the expected code fixes the order: the oversized body also lacks userName, yet must
// give BODY_TOO_LARGE. Numeric rows sit just outside the range: 9223372036854775808 is one above
// the largest signed 64-bit value and -9223372036854775809 one below the smallest. NAME is counted
// in characters, not bytes: 129 three-byte characters are refused here, while 128 of them, 384
// bytes, are accepted in the last test.
std::vector<BadCase> bodyCases() {
    return {
        {"empty body", "POST", "/auth/register", "", false, 400, "MALFORMED_JSON", ""},
        {"truncated JSON", "POST", "/auth/register", R"({"displayName":"-","userName":"a)", false, 400,
         "MALFORMED_JSON", ""},
        {"trailing garbage", "POST", "/auth/authenticate", R"({"userName":"a","password":"12345678"} x)",
         false, 400, "MALFORMED_JSON", ""},
        {"not JSON at all", "POST", "/auth/authenticate", "userName=a&password=b", false, 400,
         "MALFORMED_JSON", ""},
        {"lone surrogate escape", "POST", "/auth/authenticate",
         R"({"userName":"\ud800","password":"12345678"})", false, 400, "MALFORMED_JSON", ""},
        {"invalid UTF-8 bytes", "POST", "/auth/authenticate",
         "{\"userName\":\"a\xff\xfe\",\"password\":\"12345678\"}", false, 400, "INVALID_UTF8", ""},
        {"overlong UTF-8", "POST", "/event", saveBody("{\"XU\":\"1\",\"NAME\":\"\xC0\xAF\"}"), true, 400,
         "INVALID_UTF8", ""},
        {"byte-order mark", "POST", "/auth/authenticate",
         "\xEF\xBB\xBF{\"userName\":\"a\",\"password\":\"12345678\"}", false, 400, "MALFORMED_JSON", ""},
        {"userName twice", "POST", "/auth/authenticate",
         R"({"userName":"nobody","userName":"bad-input-player","password":"12345678"})", false, 400,
         "DUPLICATE_KEY", "userName"},
        {"eventKey twice", "POST", "/event", R"({"eventKey":"fix_game","eventKey":"SAVE_PLAYER"})", true, 400,
         "DUPLICATE_KEY", "eventKey"},
        {"XU twice", "POST", "/event", saveBody(R"({"XU":"1","NAME":"x","XU":"2"})"), true, 400,
         "DUPLICATE_KEY", "attributes.XU"},
        {"count twice", "GET", "/leaderboards/LEADERBOARD/top?count=5&count=7", "", true, 400,
         "DUPLICATE_KEY", "count"},
        {"array body", "POST", "/auth/register", "[1,2,3]", false, 400, "NOT_AN_OBJECT", ""},
        {"string body", "POST", "/auth/authenticate", R"("hello")", false, 400, "NOT_AN_OBJECT", ""},
        {"missing userName", "POST", "/auth/authenticate", R"({"password":"12345678"})", false, 400,
         "MISSING_FIELD", "userName"},
        {"missing password", "POST", "/auth/authenticate", R"({"userName":"a"})", false, 400, "MISSING_FIELD",
         "password"},
        {"missing displayName", "POST", "/auth/register", R"({"userName":"a","password":"12345678"})", false,
         400, "MISSING_FIELD", "displayName"},
        {"userName a number", "POST", "/auth/authenticate", R"({"userName":17,"password":"12345678"})", false,
         400, "WRONG_TYPE", "userName"},
        {"password null", "POST", "/auth/authenticate", R"({"userName":"a","password":null})", false, 400,
         "WRONG_TYPE", "password"},
        {"displayName an object", "POST", "/auth/register",
         R"({"displayName":{},"userName":"a","password":"12345678"})", false, 400, "WRONG_TYPE",
         "displayName"},
        {"empty userName", "POST", "/auth/authenticate", R"({"userName":"","password":"12345678"})", false,
         400, "TOO_SHORT", "userName"},
        {"userName 129 bytes", "POST", "/auth/authenticate",
         R"({"userName":")" + std::string(129, 'u') + R"(","password":"12345678"})", false, 400, "TOO_LONG",
         "userName"},
        {"userName with a line feed", "POST", "/auth/authenticate",
         R"({"userName":"a\nb","password":"12345678"})", false, 400, "INVALID_CHARACTERS", "userName"},
        {"userName with NUL", "POST", "/auth/authenticate",
         R"({"userName":"a\u0000b","password":"12345678"})", false, 400, "INVALID_CHARACTERS", "userName"},
        {"password 7 bytes", "POST", "/auth/authenticate", R"({"userName":"a","password":"1234567"})", false,
         400, "TOO_SHORT", "password"},
        {"password 1025 bytes", "POST", "/auth/authenticate",
         R"({"userName":"a","password":")" + std::string(1025, 'p') + R"("})", false, 400, "TOO_LONG",
         "password"},
        {"displayName 65 characters", "POST", "/auth/register",
         R"({"displayName":")" + repeated("\xC3\xA9", 65) + R"(","userName":"a","password":"12345678"})",
         false, 400, "TOO_LONG", "displayName"},
        {"empty displayName", "POST", "/auth/register",
         R"({"displayName":"","userName":"a","password":"12345678"})", false, 400, "TOO_SHORT",
         "displayName"},
        {"missing eventKey", "POST", "/event", R"({"attributes":{}})", true, 400, "MISSING_FIELD",
         "eventKey"},
        {"eventKey a number", "POST", "/event", R"({"eventKey":1})", true, 400, "WRONG_TYPE", "eventKey"},
        {"unknown event key", "POST", "/event", R"({"eventKey":"DELETE_EVERYONE"})", true, 400,
         "UNKNOWN_EVENT", "eventKey"},
        {"event key in the wrong case", "POST", "/event", R"({"eventKey":"save_player"})", true, 400,
         "UNKNOWN_EVENT", "eventKey"},
        {"SAVE_PLAYER without attributes", "POST", "/event", R"({"eventKey":"SAVE_PLAYER"})", true, 400,
         "MISSING_FIELD", "attributes"},
        {"attributes an array", "POST", "/event", saveBody("[]"), true, 400, "WRONG_TYPE", "attributes"},
        {"XU missing", "POST", "/event", saveBody(R"({"NAME":"x"})"), true, 400, "MISSING_FIELD",
         "attributes.XU"},
        {"XU a JSON number", "POST", "/event", saveBody(R"({"XU":12,"NAME":"x"})"), true, 400, "WRONG_TYPE",
         "attributes.XU"},
        {"XU with letters", "POST", "/event", saveBody(R"({"XU":"12a","NAME":"x"})"), true, 400,
         "NOT_AN_INTEGER", "attributes.XU"},
        {"XU a fraction", "POST", "/event", saveBody(R"({"XU":"1.5","NAME":"x"})"), true, 400,
         "NOT_AN_INTEGER", "attributes.XU"},
        {"XU with a plus sign", "POST", "/event", saveBody(R"({"XU":"+5","NAME":"x"})"), true, 400,
         "NOT_AN_INTEGER", "attributes.XU"},
        {"XU with grouping", "POST", "/event", saveBody(R"({"XU":"1,000","NAME":"x"})"), true, 400,
         "NOT_AN_INTEGER", "attributes.XU"},
        {"XU empty", "POST", "/event", saveBody(R"({"XU":"","NAME":"x"})"), true, 400, "NOT_AN_INTEGER",
         "attributes.XU"},
        {"XU overflows", "POST", "/event", saveBody(R"({"XU":"9223372036854775808","NAME":"x"})"), true, 400,
         "OUT_OF_RANGE", "attributes.XU"},
        {"XU underflows", "POST", "/event", saveBody(R"({"XU":"-9223372036854775809","NAME":"x"})"), true,
         400, "OUT_OF_RANGE", "attributes.XU"},
        {"NAME missing", "POST", "/event", saveBody(R"({"XU":"5"})"), true, 400, "MISSING_FIELD",
         "attributes.NAME"},
        {"NAME a list", "POST", "/event", saveBody(R"({"XU":"5","NAME":["a"]})"), true, 400, "WRONG_TYPE",
         "attributes.NAME"},
        {"NAME 129 characters", "POST", "/event",
         saveBody(R"({"XU":"5","NAME":")" + repeated("\xE1\xBB\x87", 129) + R"("})"), true, 400, "TOO_LONG",
         "attributes.NAME"},
        {"body over 16 KiB", "POST", "/auth/register",
         "{\"displayName\":\"" + std::string(17000, 'x') + "\"}", false, 413, "BODY_TOO_LARGE", ""},
        {"missing token", "POST", "/event", R"({"eventKey":"fix_game"})", false, 401, "MISSING_TOKEN", ""},
        {"unknown path", "GET", "/admin", "", false, 404, "NOT_FOUND", ""},
        {"path with a trailing slash", "GET", "/health/", "", false, 404, "NOT_FOUND", ""},
        {"unknown leaderboard", "GET", "/leaderboards/OTHER/top?count=5", "", true, 404,
         "UNKNOWN_LEADERBOARD", ""},
        {"unknown list", "GET", "/leaderboards/LEADERBOARD/bottom", "", true, 404, "NOT_FOUND", ""},
        {"count zero", "GET", "/leaderboards/LEADERBOARD/top?count=0", "", true, 400, "OUT_OF_RANGE",
         "count"},
        {"count 101", "GET", "/leaderboards/LEADERBOARD/around-me?count=101", "", true, 400, "OUT_OF_RANGE",
         "count"},
        {"count text", "GET", "/leaderboards/LEADERBOARD/top?count=all", "", true, 400, "NOT_AN_INTEGER",
         "count"},
        {"GET on a POST route", "GET", "/auth/register", "", false, 405, "METHOD_NOT_ALLOWED", ""},
        {"POST on a GET route", "POST", "/health", "{}", false, 405, "METHOD_NOT_ALLOWED", ""},
        {"DELETE", "DELETE", "/event", "", true, 405, "METHOD_NOT_ALLOWED", ""},
        {"leaderboard without a token", "GET", "/leaderboards/LEADERBOARD/top?count=5", "", false, 401,
         "MISSING_TOKEN", ""},
    };
}

// Gives each test a running server and one player with known stored values, against which unwanted
// writes show up.
class BadInputTest : public ServerFixture {
protected:
    void SetUp() override {
        start();
        player_ = registerPlayer("bad-input-player");
        // These values must match those in expectPlayerIntact. A fatal failure in SetUp keeps the
        // test body from running, so no test starts without them.
        ASSERT_EQ(save(player_, "777", "Keeper|Hanoi|Vietnam|vn.png").status, 200u);
    }

    // The player's stored values are untouched and the server still answers.
    void expectPlayerIntact() {
        // Reading with the player's own token also shows that the session outlived the bad
        // requests. A fatal check in here leaves this helper only, not the test that called it.
        const auto top = client().get("/leaderboards/LEADERBOARD/top?count=10", player_.token);
        ASSERT_EQ(top.status, 200u) << top.body;
        const auto data = top.json()["data"];
        // Exactly one row: no refused save may have put another player on the board.
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0]["XU"], 777);
        EXPECT_EQ(data[0]["NAME"], "Keeper|Hanoi|Vietnam|vn.png");
    }

    // Set anew for every test by SetUp; its token is the one sent for rows marked withToken.
    Player player_;
};

}  // namespace

TEST_F(BadInputTest, EachBadRequestGetsA4xxNamingTheProblem) {
    // The checks in the loop are non-fatal, so one failing row does not hide the results of those
    // after it.
    for (const auto& c : bodyCases()) {
        HttpClient::Headers headers;
        // Without the flag no Authorization header is sent at all, which the MISSING_TOKEN rows
        // depend on.
        if (c.withToken) headers.emplace_back("Authorization", "Bearer " + player_.token);
        // A fresh connection per case: some answers close it.
        HttpClient fresh(port());
        const auto reply = fresh.request(c.method, c.target, c.body, headers);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.details(), c.details) << c.what << ": " << reply.body;
        const auto json = reply.json();
        if (json.is_object() && json.contains("error")) {
            // An absent "field" reads as an empty string, so this one comparison also fails when a
            // field is named where none is expected.
            EXPECT_EQ(json["error"].value("field", ""), c.field) << c.what;
            EXPECT_FALSE(json["error"].value("message", "").empty()) << c.what;
        }
        EXPECT_EQ(reply.header("content-type"), "application/json") << c.what;
        // HTTP requires a 405 answer to list the permitted methods in Allow.
        if (c.status == 405) {
            EXPECT_FALSE(reply.header("allow").empty()) << c.what;
        }
    }
    // Runs once after all the rows: it shows that some row changed the data, but not which one.
    expectPlayerIntact();
}

TEST_F(BadInputTest, TokensThatAreMissingMalformedOrUnknownAreRefused) {
    const std::string fixGame = R"({"eventKey":"fix_game"})";
    struct Case {
        const char* what;
        std::string authorization;
        std::string details;
    };
    std::string flipped = player_.token;
    // Replaces the first character with a different letter and keeps the length: a leading "A"
    // becomes "B", anything else becomes "A". The result still looks like a token, so only the
    // look-up can refuse it.
    flipped[0] = flipped[0] == 'A' ? 'B' : 'A';
    // "bad characters" is 42 letters and "=", 43 in all, the length AuthTest expects of a real
    // token, so the character has to be what fails. Only a request without the header counts as
    // MISSING_TOKEN; a wrong scheme or a blank token is INVALID_TOKEN.
    const Case cases[] = {
        {"empty header", "", "MISSING_TOKEN"},
        {"Basic scheme", "Basic dXNlcjpwYXNz", "INVALID_TOKEN"},
        {"Bearer without token", "Bearer ", "INVALID_TOKEN"},
        {"too short", "Bearer abc", "INVALID_TOKEN"},
        {"bad characters", "Bearer " + std::string(42, 'a') + "=", "INVALID_TOKEN"},
        {"SQL text", "Bearer ' OR '1'='1", "INVALID_TOKEN"},
        {"well-formed but unknown", "Bearer " + flipped, "INVALID_TOKEN"},
    };
    // A save answers the token's refusal too, before its body is looked at (a valid and a broken
    // one), and stores nothing.
    const std::string saves[] = {fixGame, saveBody(R"({"XU":"77","NAME":"thief"})"),
                                 saveBody(R"({"XU":"not a number","NAME":"thief"})")};
    // Seven headers with three bodies each make 21 requests. The body with "not a number" would
    // give NOT_AN_INTEGER if it were examined before the token.
    for (const auto& c : cases) {
        for (const auto& body : saves) {
            HttpClient::Headers headers;
            // The case with empty text leaves the header out instead of sending it blank.
            if (!c.authorization.empty()) headers.emplace_back("Authorization", c.authorization);
            const auto reply = client().request("POST", "/event", body, headers);
            EXPECT_EQ(reply.status, 401u) << c.what << ": " << body;
            EXPECT_EQ(reply.details(), c.details) << c.what << ": " << body << ": " << reply.body;
        }
    }
    // The real token still works after the run of refusals, including those for the token that
    // differs from it by one character.
    EXPECT_EQ(client().post("/event", fixGame, player_.token).status, 200u);
    expectPlayerIntact();
}

TEST_F(BadInputTest, BrokenHttpIsAnsweredAndTheServerCarriesOn) {
    struct Case {
        const char* what;
        std::string bytes;
        unsigned status;
        std::string details;
    };
    // Here the framing itself is wrong, so each row spells out its exact bytes. Several must be
    // refused before the request is complete: the huge declared body sends one byte of the
    // 100,000,000 it announces, and the chunk-size line runs on for 100,000 characters without an
    // end. Waiting for the rest would leave these without an answer. Folded rows continue a header
    // on a line that starts with a space or a tab, and both forms are refused.
    const Case cases[] = {
        {"garbage", "\x16\x03\x01 not http at all\r\n\r\n", 400, "BAD_REQUEST"},
        {"bad request line", "GET\r\n\r\n", 400, "BAD_REQUEST"},
        {"bad content length", "POST /event HTTP/1.1\r\nHost: x\r\nContent-Length: -3\r\n\r\n", 400,
         "BAD_REQUEST"},
        {"headers over 8 KiB",
         "GET /health HTTP/1.1\r\nHost: x\r\nX-Padding: " + std::string(9000, 'p') + "\r\n\r\n", 431,
         "HEADERS_TOO_LARGE"},
        {"many small headers",
         [] {
             std::string request = "GET /health HTTP/1.1\r\nHost: x\r\n";
             // Each line is short, 13 to 15 bytes, but the 800 together come to 11,890 bytes, over
             // 8 KiB. The limit therefore has to apply to the header as a whole and not to single
             // lines.
             for (int i = 0; i < 800; ++i) request += "X-H" + std::to_string(i) + ": value\r\n";
             return request + "\r\n";
         }(),
         431, "HEADERS_TOO_LARGE"},
        {"folded header line", "GET /health HTTP/1.1\r\nHost: x\r\nX-Note: one\r\n two\r\n\r\n", 400,
         "BAD_REQUEST"},
        {"folded with a tab", "GET /health HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer\r\n\tabc\r\n\r\n",
         400, "BAD_REQUEST"},
        {"endless chunk-size line",
         "POST /auth/register HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1;" +
             std::string(100000, 'x'),
         400, "BAD_REQUEST"},
        {"huge declared body",
         "POST /auth/register HTTP/1.1\r\nHost: x\r\nContent-Length: 100000000\r\n\r\n{", 413,
         "BODY_TOO_LARGE"},
        {"huge chunked body",
         [] {
             std::string request =
                 "POST /auth/register HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
             // Chunk sizes are hexadecimal, so 400 announces 1024 bytes. Twenty chunks carry
             // 20,480 bytes, and the seventeenth passes 16 KiB. No total is declared, so the
             // excess shows only while the body is being read.
             for (int i = 0; i < 20; ++i) request += "400\r\n" + std::string(1024, 'x') + "\r\n";
             // A chunk of size zero ends the body, which makes the request well formed apart from
             // its size.
             return request + "0\r\n\r\n";
         }(),
         413, "BODY_TOO_LARGE"},
    };
    for (const auto& c : cases) {
        // Takes the port and not the shared client, so a connection ruined by one case does not
        // affect the next.
        const auto reply = HttpClient::raw(port(), c.bytes);
        EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.body;
        EXPECT_EQ(reply.details(), c.details) << c.what << ": " << reply.body;
    }
    // A connection cut in the middle of a request gets no answer and harms nothing.
    HttpClient::raw(port(), "POST /event HTTP/1.1\r\nHost: x\r\nContent-Length: 50\r\n\r\n{\"eventKey\"");
    // The cut request announced 50 bytes and sent 11. What counts is that a new request is
    // answered afterwards.
    EXPECT_EQ(client().get("/health").status, 200u);
    expectPlayerIntact();
}

TEST_F(BadInputTest, PipelinedRequestsIncludingHeadAreAnsweredInOrder) {
    // Three requests are sent in one go. Only the last asks for the connection to be closed, so
    // the first two answers must leave it open. Their expected statuses all differ, which lets
    // each answer be found by its status line.
    const std::string text =
        HttpClient::exchange(port(),
                             "HEAD /health HTTP/1.1\r\nHost: x\r\n\r\n"
                             "GET /health HTTP/1.1\r\nHost: x\r\n\r\n"
                             "GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    // HEAD is not accepted on /health, so its answer is a 405, and it must start the output.
    const auto first = text.find("HTTP/1.1 405");
    const auto second = text.find("HTTP/1.1 200");
    const auto third = text.find("HTTP/1.1 404");
    ASSERT_EQ(first, 0u) << text;
    ASSERT_NE(second, std::string::npos) << text;
    ASSERT_NE(third, std::string::npos) << text;
    EXPECT_LT(second, third);
    // The answer to HEAD ends with its header: the next answer follows at once.
    EXPECT_EQ(text.find("\r\n\r\n") + 4, second) << text;
    // The search starts at the second answer, so the body found cannot belong to the HEAD request
    // before it.
    EXPECT_NE(text.find(R"({"status":"ok"})", second), std::string::npos);
}

TEST_F(BadInputTest, SqlLookingTextIsStoredAndReturnedVerbatim) {
    // Mixes single and double quotes, semicolons, comment dashes and the "|" that separates the
    // parts of a name, so a change to any of them on the way in or out shows up.
    const std::string name = "Robert'); DROP TABLE players;--|' OR 1=1 --|\"; DELETE FROM sessions; --|x.png";
    ASSERT_EQ(save(player_, "778", name).status, 200u);
    const auto sneaky = registerPlayer("x' OR '1'='1");
    ASSERT_FALSE(sneaky.token.empty());
    // The name must match as plain text and lead to the same id. Run as part of a query, its
    // always-true condition could pick out another player.
    EXPECT_EQ(signIn("x' OR '1'='1").id, sneaky.id);
    const auto top = client().get("/leaderboards/LEADERBOARD/top?count=10", player_.token);
    ASSERT_EQ(top.status, 200u);
    EXPECT_EQ(top.json()["data"][0]["NAME"], name);
    // Text at the limit, multi-byte, is accepted exactly.
    std::string longest;
    // 128 characters of three bytes each, 384 bytes in all; the table above shows that one
    // character more is TOO_LONG.
    for (int i = 0; i < 128; ++i) longest += "\xE1\xBB\x87";
    ASSERT_EQ(save(player_, "779", longest).status, 200u);
    // A full comparison, so a name cut short or split inside a character fails.
    EXPECT_EQ(client().get("/leaderboards/LEADERBOARD/top?count=1", player_.token).json()["data"][0]["NAME"],
              longest);
}
