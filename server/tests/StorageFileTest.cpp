/*
 * Runs real servers and subcommands against SQLite files and checks how they treat the file
 * itself: missing, empty, already in use, deleted or replaced while open, changed by a second
 * process, or unable to grow. A refused start shows up as an exception from the ServerProcess
 * constructor, a subcommand is judged by its exit code, and trouble at run time by the reply to a
 * request and then by the log. Tests that stop and restart the server depend on the database file
 * outliving the process.
 */
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "ServerFixture.h"
#include "SqliteConnection.h"

namespace {

using StorageFileTest = ServerFixture;

// Starts a server on `database` that is expected to refuse; returns why, or "" when it started.
std::string refusal(const TestDirectory& directory, const std::string& database) {
    try {
        // The object lives only inside the try block, so a server that does start is not held past
        // this call.
        ServerProcess server({"--db", database}, directory.file("refused.log"));
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

}  // namespace

TEST_F(StorageFileTest, OnlyInitCreatesADatabase) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    const std::string missing = directory().file("missing.db");
    const std::string why = refusal(directory(), missing);
    EXPECT_NE(why.find("database " + missing + " does not exist"), std::string::npos) << why;
    EXPECT_NE(why.find("cascade-server init --db " + missing), std::string::npos) << why;
    EXPECT_EQ(ServerProcess::command({"counts", "--db", missing}), 1);
    EXPECT_EQ(ServerProcess::command({"lock", "someone", "--db", missing}), 1);
    // SQLite creates a missing file by default when it opens one, so this comes after the refused
    // start and both subcommands: none of them may leave a file behind.
    EXPECT_FALSE(std::filesystem::exists(missing));

    // An empty file (a volume not mounted, a stray touch) is not a database either.
    const std::string empty = directory().file("empty.db");
    // Opening the stream is what creates the file; nothing is written, so it stays at zero bytes.
    std::ofstream(empty).close();
    EXPECT_NE(refusal(directory(), empty).find("holds no cascade-server data"), std::string::npos);

    ASSERT_EQ(ServerProcess::command({"init", "--db", missing}), 0);
    // The same path was refused above, so the only thing that changed the answer is the init in
    // between.
    EXPECT_EQ(refusal(directory(), missing), "");
}

TEST_F(StorageFileTest, ASecondServerOnTheSameDatabaseRefusesToStart) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    start();
    // Registered before the second server is tried, so that the count below has exactly one player
    // to find.
    const auto player = registerPlayer("only-one");
    const std::string why = refusal(directory(), database());
    EXPECT_NE(why.find("is in use by another cascade-server"), std::string::npos) << why;
    // The subcommands still work beside the server, and it carries on.
    std::string counts;
    EXPECT_EQ(ServerProcess::command({"counts", "--db", database()}, &counts), 0);
    // rfind with position 0 matches only at the start of the text, and the newline keeps "players
    // 10" from passing as "players 1".
    EXPECT_EQ(counts.rfind("players 1\n", 0), 0u) << counts;
    EXPECT_EQ(save(player, "5", "still here").status, 200u);
    // Once it stops, the lock is gone.
    ASSERT_EQ(stop(SIGTERM), 0);
    EXPECT_EQ(refusal(directory(), database()), "");
}

TEST_F(StorageFileTest, ADatabaseDeletedOrReplacedUnderTheServerIsNoticed) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    for (const std::string what : {"deleted", "replaced"}) {
        // Each pass begins with no file at this path. remove() just returns false when there is
        // nothing to remove, so the first pass and the one after "deleted" do not fail here.
        std::filesystem::remove(database());
        start();
        const auto player = registerPlayer("watched-" + what);
        ASSERT_EQ(save(player, "10", "before").status, 200u);
        if (what == "deleted") {
            // In WAL mode SQLite keeps two companion files beside the database, so they go with
            // it. An open file that is unlinked stays writable through its descriptor on POSIX;
            // without a check the server could go on acknowledging saves into a file that nobody
            // can open again.
            for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(database() + suffix);
        } else {
            const std::string other = directory().file("other.db");
            ASSERT_EQ(ServerProcess::command({"init", "--db", other}), 0);
            // The rename puts another valid database at the path, while the server's descriptor
            // still refers to the old file. Looking only at whether the path exists would miss
            // this case.
            std::filesystem::rename(other, database());
        }
        const auto saved = save(player, "11", "after");
        EXPECT_EQ(saved.status, 503u) << what << ": " << saved.body;
        EXPECT_EQ(saved.details(), "UNAVAILABLE") << what;
        const nlohmann::json body = {
            {"displayName", "-"}, {"userName", "late"}, {"password", "password-1234"}};
        // Registering is a second kind of write, and it has to be turned away like the save.
        EXPECT_EQ(client().post("/auth/register", body.dump()).details(), "UNAVAILABLE") << what;
        const std::string notice = "database " + database() + " was deleted or replaced";
        EXPECT_NE(logOnceItShows(notice).find(notice), std::string::npos) << what;
        // SIGKILL cannot be handled, so the server ends without running any shutdown work on the
        // lost file.
        stop(SIGKILL);
    }
}

TEST_F(StorageFileTest, ALockFromAnotherProcessEndsKeptSessionsAtOnce) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    start();
    const auto ann = registerPlayer("kept-ann");
    const auto bob = registerPlayer("kept-bob");
    // Both sessions are now kept in the server's memory.
    ASSERT_EQ(save(ann, "10", "Ann").status, 200u);
    ASSERT_EQ(save(bob, "10", "Bob").status, 200u);
    ASSERT_EQ(ServerProcess::command({"lock", "kept-ann", "--db", database()}), 0);
    // This is the first request after the lock, so the session kept in memory must already be out
    // of use; Bob's save below shows that only the locked player is affected.
    EXPECT_EQ(save(ann, "11", "Ann").status, 401u);
    EXPECT_EQ(save(bob, "11", "Bob").status, 200u);

    // With the shared counter file gone, the next lock command makes a new one that this server
    // has not mapped: the server notices and reads every session from the database.
    ASSERT_TRUE(std::filesystem::remove(database() + "-sessions"));
    // Losing the counter file does not end a session by itself; only the lock that follows does.
    ASSERT_EQ(save(bob, "12", "Bob").status, 200u);
    ASSERT_EQ(ServerProcess::command({"lock", "kept-bob", "--db", database()}), 0);
    EXPECT_TRUE(std::filesystem::exists(database() + "-sessions"));
    EXPECT_EQ(save(bob, "13", "Bob").status, 401u);
    const std::string notice = database() + "-sessions was deleted or replaced";
    EXPECT_NE(logOnceItShows(notice).find(notice), std::string::npos);
}

TEST_F(StorageFileTest, HugePlayerIdsDoNotStopStartUp) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    ASSERT_EQ(ServerProcess::command({"init", "--db", database()}), 0);
    {
        // The block destroys this connection before start(), so the rows are in place before the
        // server opens the file.
        SqliteConnection db(database());
        for (const std::int64_t id : {std::int64_t{7}, std::int64_t{1} << 35, std::int64_t{1} << 62}) {
            auto insert = db.prepare(
                "INSERT INTO players (id, user_name, display_name, password_hash, created_at, xu, "
                "reached_seq, "
                "name, city, country, saved_at) VALUES (?1, ?2, '-', 'x', 0, ?3, ?1, ?2, '', '', 0)");
            // Numbered parameters repeat: ?1 fills both id and reached_seq, ?2 both user_name and
            // name. The sequence numbers are therefore as huge as the ids.
            insert.bind(1, id).bind(2, "id-" + std::to_string(id)).bind(3, id % 1000);
            insert.step();
        }
    }
    start();
    EXPECT_NE(log().find("leaderboard: 3 players indexed"), std::string::npos) << log();
    const auto newcomer = registerPlayer("newcomer");
    // New ids go on from the largest stored one: 4611686018427387904 + 1, which still fits in 64
    // bits.
    EXPECT_EQ(newcomer.id, std::to_string((std::int64_t{1} << 62) + 1));
    ASSERT_EQ(save(newcomer, "500", "newcomer").status, 200u);
    const auto top = client().get("/leaderboards/LEADERBOARD/top?count=10", newcomer.token).json()["data"];
    ASSERT_EQ(top.size(), 4u);
    // Scores: 2^35 % 1000 = 368, 2^62 % 1000 = 904, 7.
    const std::string order[] = {"id-4611686018427387904", "newcomer", "id-34359738368", "id-7"};
    // The newcomer's 500 belongs between 904 and 368, so the order follows the scores and not the
    // ids.
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(top[i]["NAME"], order[i]) << i;
    EXPECT_EQ(top[2]["userId"], "34359738368");
}

// A commit that fails on a full disk is logged with SQLite's own error, not with the error of the
// rollback that follows it, and nothing acknowledged is lost.
TEST_F(StorageFileTest, AFullDiskIsLoggedWithItsOwnError) {
    SKIP_ON_SHARED_STORE("the SQLite file itself");
    start();
    const auto player = registerPlayer("filler");
    stop(SIGTERM);
    // Set while the server is down and after the player is registered, so the saves are what runs
    // into the limit of 163,840 bytes.
    limitFileSize(std::uint64_t{160} * 1024);
    start();
    long acknowledged = 0;
    // The score rises by one with each save and the long name adds bytes, so the files keep
    // growing until a commit fails.
    for (long xu = 1; xu < 400; ++xu) {
        const auto reply = save(player, std::to_string(xu), std::string(120, 'n'));
        if (reply.status != 200) {
            EXPECT_EQ(reply.details(), "UNAVAILABLE") << reply.body;
            break;
        }
        // Reached only after a 200, so this holds the last confirmed score: if the save of 58
        // fails, it stays 57. Had all the saves passed, it would be 399 and the assertion below
        // would fail.
        acknowledged = xu;
    }
    ASSERT_LT(acknowledged, 399) << "the file size limit was never reached";
    const std::string text = logOnceItShows("commit failed: sqlite: disk I/O error");
    EXPECT_NE(text.find("commit failed: sqlite: disk I/O error"), std::string::npos) << text;
    EXPECT_EQ(text.find("commit failed: sqlite: cannot rollback"), std::string::npos) << text;

    // Killed rather than stopped, so that whatever was acknowledged has to be in the files already
    // and cannot be written on the way out.
    stop(SIGKILL);
    limitFileSize(0);
    start();
    const auto again = signIn("filler");
    const auto top = client().get("/leaderboards/LEADERBOARD/top?count=1", again.token).json()["data"];
    ASSERT_EQ(top.size(), 1u);
    // At least, not exactly: the save that was answered with an error may still be found in the
    // file, and the test allows that. A lower score would mean that a confirmed save was lost.
    EXPECT_GE(top[0]["XU"].get<long>(), acknowledged);
}
