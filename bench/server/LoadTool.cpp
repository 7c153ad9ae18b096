// cascade-server-load: fills a cascade-server database with synthetic players, and measures a
// running server with keep-alive connections from several threads.
//
//   cascade-server-load fill --db PATH [--players N]
//   cascade-server-load measure --db PATH --port P [--threads T] [--seconds S] [--only TEXT]
//   cascade-server-load redis --port P --players N [--threads T] [--seconds S] [--only TEXT]
//
// --only runs just the request kinds whose label contains TEXT (or one of its comma-separated parts). `redis`
// asks a redis-server holding the sorted set "board" (members member:000000000000 and on) the same questions
// with the same closed loop: top 100, around-me at the middle rank as its two round trips (ZREVRANK, then
// ZREVRANGE), and ZADD of rising scores.
//
// Every synthetic player "load-NNNNNNN" has the password "load-test-password"; they all share one
// precomputed Argon2id hash, so that filling takes seconds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "LoadClient.h"
#include "PasswordHasher.h"
#include "RedisClient.h"
#include "SqliteConnection.h"
#include "SqliteStorage.h"

namespace {

using Clock = std::chrono::steady_clock;
// fill stores the hash of this text and signIn sends the text itself, so both must use the same
// constant.
constexpr const char* password = "load-test-password";

// Pads the number to seven digits, so 42 gives load-0000042. fill creates the names and measureAll
// rebuilds them from numbers, so a change of format needs a database filled again.
std::string userName(long index) {
    char name[32];
    std::snprintf(name, sizeof name, "load-%07ld", index);
    return name;
}

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Reads name and value pairs from the third argument on, after the program and the command. A last
// name without a value is dropped, and for a repeated name the last value wins.
std::map<std::string, std::string> options(int argc, char** argv) {
    std::map<std::string, std::string> out;
    for (int i = 2; i + 1 < argc; i += 2) out[argv[i]] = argv[i + 1];
    return out;
}

std::string option(const std::map<std::string, std::string>& all, const std::string& name,
                   const std::string& fallback) {
    const auto it = all.find(name);
    if (it != all.end()) return it->second;
    // An empty fallback marks the option as required.
    if (fallback.empty()) throw std::invalid_argument("missing " + name);
    return fallback;
}

int fill(const std::map<std::string, std::string>& args) {
    const std::string path = option(args, "--db", "");
    const long players = std::stol(option(args, "--players", "1000000"));
    // The time reported at the end includes creating the schema and computing the hash, not only
    // the inserts.
    const auto start = Clock::now();
    { SqliteStorage schema(path, SqliteStorage::Opening::create); }
    // Hashed once, with the lowest passes and memory the hasher names, and stored in every row; a
    // hash for each player would dominate the filling time.
    const std::string hash =
        PasswordHasher(PasswordHasher::minPasses, PasswordHasher::minMemoryMiB).hash(password);

    SqliteConnection db(path);
    // One transaction spares a commit for each row, and with synchronous off SQLite does not wait
    // for the disk. A power loss during the fill can leave the file corrupt, so this suits only a
    // database that can be filled again.
    db.exec("PRAGMA synchronous = OFF; BEGIN");
    // The fixed seed gives the same scores and countries on every fill of the same size.
    std::mt19937_64 random(2024);
    const char* countries[] = {"Vietnam", "United States", "France", "Brazil", "Japan", ""};
    const char* flags[] = {"vn.png", "us.png", "fr.png", "br.png", "jp.png", "vn.png"};
    for (long i = 1; i <= players; ++i) {
        // Scores with many ties, as a real board has: products of two small numbers.
        const long xu = static_cast<long>(random() % 2000) * static_cast<long>(random() % 3000);
        // One index picks both country and flag, so the two arrays must keep the same length and
        // order. Index 5 is a player with no country but still a flag.
        const std::size_t place = random() % 6;
        auto insert = db.prepare(
            "INSERT INTO players (user_name, display_name, password_hash, created_at, xu, reached_seq, name, "
            "city, "
            "country, saved_at) VALUES (?1, '-', ?2, 0, ?3, ?4, ?5, '', ?6, 0)");
        insert.bind(1, userName(i))
            .bind(2, hash)
            .bind(3, std::int64_t{xu})
            .bind(4, std::int64_t{i})
            .bind(5, "Player " + std::to_string(i) + "|City|" + countries[place] + "|" + flags[place])
            .bind(6, std::string_view(countries[place]));
        insert.step();
    }
    db.exec("COMMIT");
    std::printf("filled %s with %ld players in %.2f s\n", path.c_str(), players, secondsSince(start));
    return 0;
}

// True when `label` is chosen by --only: it contains one of the comma-separated parts of `only`.
bool chosen(const std::string& label, const std::string& only) {
    // For "top,ZADD" the comma is at 3, so "top" is tried first, then start becomes 4 and the
    // rest, "ZADD", is the last part. An empty part is contained in any label, which is why
    // leaving out --only runs every kind.
    std::size_t start = 0;
    for (;;) {
        const auto comma = only.find(',', start);
        if (label.find(only.substr(start, comma - start)) != std::string::npos) return true;
        if (comma == std::string::npos) return false;
        start = comma + 1;
    }
}

// The latencies p50 and p99 are in milliseconds, while seconds is the measured length of the run.
struct Result {
    std::string name;
    std::size_t requests = 0;
    std::size_t errors = 0;
    double seconds = 0;
    double p50 = 0;
    double p99 = 0;
};

// Runs `request(thread, client)` in a closed loop on `threads` keep-alive connections for
// `seconds`, and gathers throughput and latency percentiles. A request returns false on a wrong answer.
template <class Client>
Result measure(const std::string& name, const std::string& address, unsigned short port, int threads,
               double seconds, const std::function<bool(int, Client&)>& request) {
    // Each worker writes only to its own slot, so the loop needs no lock; the slots are merged
    // after the threads have joined.
    std::vector<std::vector<double>> latencies(threads);
    std::vector<std::size_t> errors(threads, 0);
    std::atomic<bool> running{true};
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    const auto start = Clock::now();
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&, t] {
            // Each worker owns its client, so no connection is shared. A LoadClient connects
            // inside its first request, so that sample includes the connect.
            Client client(address, port);
            latencies[t].reserve(1 << 16);
            // Relaxed order is enough, since the flag only stops the loop; the joins make the
            // samples visible to the calling thread.
            while (running.load(std::memory_order_relaxed)) {
                const auto before = Clock::now();
                bool ok = false;
                try {
                    ok = request(t, client);
                } catch (const std::exception&) {
                    // A failed exchange counts as one error and the loop goes on, so a single
                    // dropped connection does not end the run.
                    ok = false;
                }
                latencies[t].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - before).count());
                // Failed requests have already been recorded above, so they count in the
                // throughput and percentiles too.
                if (!ok) ++errors[t];
            }
        });
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Workers look at the flag only between requests, so each finishes the one it is in.
    running = false;
    for (auto& worker : workers) worker.join();
    // Taken after the joins, so the time covers the last requests as well and can exceed the
    // seconds asked for.
    Result result{name, 0, 0, secondsSince(start), 0, 0};
    std::vector<double> all;
    for (int t = 0; t < threads; ++t) {
        all.insert(all.end(), latencies[t].begin(), latencies[t].end());
        result.errors += errors[t];
    }
    result.requests = all.size();
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        result.p50 = all[all.size() / 2];
        // With 1000 samples p50 is the one at index 500 and p99 the one at index 990; with a
        // single sample both are index 0.
        result.p99 = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return result;
}

// Returns the token that later requests carry. A failure throws and so ends the whole command,
// before anything is measured.
std::string signIn(LoadClient& client, const std::string& name) {
    const auto reply =
        client.post("/auth/authenticate", nlohmann::json{{"userName", name}, {"password", password}}.dump());
    if (reply.status != 200) throw std::runtime_error("sign-in of " + name + " failed: " + reply.body);
    return nlohmann::json::parse(reply.body)["authToken"];
}

// The user name of the player at `rank`, straight from the database's order.
std::string playerAtRank(SqliteConnection& db, long rank) {
    // Higher scores come first, ties go to the lower reached_seq and then the lower id, and
    // players without a score have no rank. Ranks start at 1, so rank 10 skips 9 rows.
    auto query = db.prepare(
        "SELECT user_name FROM players WHERE xu IS NOT NULL ORDER BY xu DESC, reached_seq, id LIMIT 1 OFFSET "
        "?1");
    query.bind(1, std::int64_t{rank - 1});
    if (!query.step()) throw std::runtime_error("no player at rank " + std::to_string(rank));
    return query.columnText(0);
}

// Prints a Markdown table, with the rate taken over the measured time of each run.
void print(const std::vector<Result>& results, int threads) {
    std::printf("| request | connections | requests | errors | req/s | p50 ms | p99 ms |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    for (const auto& r : results) {
        std::printf("| %s | %d | %zu | %zu | %.0f | %.3f | %.3f |\n", r.name.c_str(), threads, r.requests,
                    r.errors, static_cast<double>(r.requests) / r.seconds, r.p50, r.p99);
    }
}

// Besides asking the server, this reads the database file to choose players by rank, so --db must
// name the database the running server uses. All sign-ins for tokens happen before the first run,
// which keeps their hashing cost out of the other request kinds.
int measureAll(const std::map<std::string, std::string>& args) {
    const std::string path = option(args, "--db", "");
    const std::string address = option(args, "--address", "127.0.0.1");
    const auto port = static_cast<unsigned short>(std::stoi(option(args, "--port", "")));
    const int threads = std::stoi(option(args, "--threads", "16"));
    const double seconds = std::stod(option(args, "--seconds", "10"));
    const auto only = args.count("--only") != 0 ? args.at("--only") : std::string();

    SqliteConnection db(path);
    long players = 0;
    {
        // Counts only players with a score, so the number is also the last rank.
        auto count = db.prepare("SELECT count(*) FROM players WHERE xu IS NOT NULL");
        count.step();
        players = static_cast<long>(count.columnInt(0));
    }
    // The top, middle and end of the board show whether the cost grows with the rank: 10, 500000
    // and 1000000 for a million players. With fewer than ten ranked players, playerAtRank throws
    // for the first of them.
    const std::vector<std::pair<std::string, long>> aroundRanks = {
        {"around-me 100, rank 10", 10},
        {"around-me 100, rank " + std::to_string(players / 2), players / 2},
        {"around-me 100, rank " + std::to_string(players), players}};

    LoadClient setup(address, port);
    std::vector<std::string> aroundTokens;
    aroundTokens.reserve(aroundRanks.size());
    for (const auto& [label, rank] : aroundRanks)
        aroundTokens.push_back(signIn(setup, playerAtRank(db, rank)));
    // Savers are players from the middle of the fill, one per thread.
    std::vector<std::string> saverTokens;
    saverTokens.reserve(static_cast<std::size_t>(threads));
    // A different player for each thread keeps the savers off each other's rows. With a million
    // players and 16 threads they are numbers 333333 to 333348, and those names must exist.
    for (int t = 0; t < threads; ++t) saverTokens.push_back(signIn(setup, userName(players / 3 + t)));

    std::vector<Result> results;
    // The kinds run one after another, each with new threads and connections, so they do not
    // compete for the server.
    const auto run = [&](const std::string& label, const std::function<bool(int, LoadClient&)>& request) {
        if (chosen(label, only)) results.push_back(measure(label, address, port, threads, seconds, request));
    };
    run("sign-in (Argon2id)", [&](int t, LoadClient& client) {
        // Each run starts new threads, so each worker builds its own generator from its index:
        // threads draw different names, and a repeated run draws the same sequences.
        thread_local std::mt19937_64 random(static_cast<unsigned>(t) * 7919u + 1);
        const auto name = userName(1 + static_cast<long>(random() % static_cast<unsigned long>(players)));
        const auto body = nlohmann::json{{"userName", name}, {"password", password}}.dump();
        return client.post("/auth/authenticate", body).status == 200;
    });
    run("top 100", [&](int, LoadClient& client) {
        return client.get("/leaderboards/LEADERBOARD/top?count=100", aroundTokens[0]).status == 200;
    });
    for (std::size_t i = 0; i < aroundRanks.size(); ++i) {
        run(aroundRanks[i].first, [&, i](int, LoadClient& client) {
            return client.get("/leaderboards/LEADERBOARD/around-me?count=100", aroundTokens[i]).status == 200;
        });
    }
    // Saves come last because they change scores, and the around-me tokens were chosen by the
    // ranks that held before.
    run("SAVE_PLAYER (durable)", [&](int t, LoadClient& client) {
        // Each thread counts on its own, 1007, 1014 and so on, so no save repeats the score of the
        // one before it.
        thread_local long xu = 1000;
        xu += 7;
        const auto body =
            nlohmann::json{
                {"eventKey", "SAVE_PLAYER"},
                {"attributes", {{"XU", std::to_string(xu)}, {"NAME", "Saver|City|Vietnam|vn.png"}}}}
                .dump();
        return client.post("/event", body, saverTokens[static_cast<std::size_t>(t)]).status == 200;
    });

    print(results, threads);
    return 0;
}

// Needs the sorted set to be filled already, with --players giving its size; the size is not asked
// of the server, and both the middle rank and the window below are computed from it.
int measureRedis(const std::map<std::string, std::string>& args) {
    const std::string address = option(args, "--address", "127.0.0.1");
    const auto port = static_cast<unsigned short>(std::stoi(option(args, "--port", "")));
    const long players = std::stol(option(args, "--players", ""));
    const int threads = std::stoi(option(args, "--threads", "16"));
    const double seconds = std::stod(option(args, "--seconds", "10"));
    const auto only = args.count("--only") != 0 ? args.at("--only") : std::string();

    // The member at the middle rank asks around-me, as the server's player at that rank does.
    RedisClient setup(address, port);
    // Redis counts ranks from 0, so rank 500000 of a million is index 499999.
    const std::string middle = std::to_string(players / 2 - 1);
    const auto found = setup.command({"ZREVRANGE", "board", middle, middle});
    // The range starts and ends at the same index, so a set that reaches that far answers with
    // exactly one member.
    if (found.error || found.elements.size() != 1)
        throw std::runtime_error("redis: no member at the middle rank");
    const std::string member = found.elements[0];

    std::vector<Result> results;
    const auto run = [&](const std::string& label, const std::function<bool(int, RedisClient&)>& request) {
        if (chosen(label, only)) results.push_back(measure(label, address, port, threads, seconds, request));
    };
    run("top 100 (ZREVRANGE 0 99 WITHSCORES)", [&](int, RedisClient& client) {
        // WITHSCORES returns each member followed by its score, so 100 entries make 200 elements;
        // a shorter answer counts as an error.
        return client.command({"ZREVRANGE", "board", "0", "99", "WITHSCORES"}).elements.size() == 200;
    });
    run("around-me 100, rank " + std::to_string(players / 2) + " (ZREVRANK, then ZREVRANGE)",
        [&](int, RedisClient& client) {
            const auto rank = client.command({"ZREVRANK", "board", member});
            if (rank.error) return false;
            // Puts 49 entries above the member and 50 below, kept within the board. For index
            // 499999 of a million the window is 499950 to 500049; without the lower bound a
            // negative start would count from the end of the set.
            const long long start =
                std::max(0LL, std::min(rank.integer - 49, static_cast<long long>(players) - 100));
            return client
                       .command({"ZREVRANGE", "board", std::to_string(start), std::to_string(start + 99),
                                 "WITHSCORES"})
                       .elements.size() == 200;
        });
    // This run comes last because it changes the board: each thread adds one member of its own,
    // then raises its score by 7 a request. The members stay in the set afterwards. The reply is 0
    // when only a score changes, so just the error flag is checked.
    run("ZADD (durable)", [&](int t, RedisClient& client) {
        thread_local long xu = 1000;
        xu += 7;
        return !client.command({"ZADD", "board", std::to_string(xu), "saver:" + std::to_string(t)}).error;
    });
    print(results, threads);
    return 0;
}

}  // namespace

// Exits with 2 after printing the usage for an unknown or absent command, and with 1 when anything
// throws, such as a missing option, a number that does not parse or a failed sign-in. Wrong
// answers during a measurement only show in the errors column and leave the exit code at 0.
int main(int argc, char** argv) {
    try {
        const std::string command = argc > 1 ? argv[1] : "";
        const auto args = options(argc, argv);
        if (command == "fill") return fill(args);
        if (command == "measure") return measureAll(args);
        if (command == "redis") return measureRedis(args);
        std::fprintf(stderr,
                     "usage: cascade-server-load fill --db PATH [--players N]\n"
                     "       cascade-server-load measure --db PATH --port P [--address A] [--threads T] "
                     "[--seconds S] [--only TEXT]\n"
                     "       cascade-server-load redis --port P --players N [--address A] [--threads T] "
                     "[--seconds S] [--only TEXT]\n");
        return 2;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cascade-server-load: %s\n", error.what());
        return 1;
    }
}
