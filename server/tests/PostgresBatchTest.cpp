// The writer on PostgreSQL: a batch's saves travel in one pipeline, and what fails among them is
// undone without losing the rest of the batch.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "CommitQueue.h"
#include "ExternalServices.h"
#include "PostgresConnection.h"
#include "PostgresStorage.h"

namespace {

class PostgresBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        PostgresStorage init(postgres_.url(), PostgresStorage::Opening::create);
        init.beginBatch();
        for (const char* name : {"ann", "bob", "cy", "dee"}) {
            ids_.push_back(*init.createAccount(name, "-", "hash", 1));
            init.saveScore({ids_.back(), 5, 0, "old", "", ""}, 1);
            tokens_.emplace_back(32, static_cast<unsigned char>(10 + ids_.size()));
            init.createSession(tokens_.back(), ids_.back(), 100, 1);
        }
        init.commitBatch();
        // A save of 13 points fails in PostgreSQL itself, as a statement of a pipeline can.
        PostgresConnection(postgres_.url())
            .exec(
                "CREATE FUNCTION refuse_13() RETURNS trigger AS $$ BEGIN IF NEW.xu = 13 THEN "
                "RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$ LANGUAGE plpgsql; "
                "CREATE TRIGGER refuse_13 BEFORE UPDATE ON players FOR EACH ROW EXECUTE FUNCTION "
                "refuse_13()");
    }

    // xu, name and save_version as stored, per player of ids_.
    std::vector<std::string> stored() const {
        PostgresConnection db(postgres_.url());
        std::vector<std::string> out;
        for (const auto id : ids_) {
            const auto row =
                db.exec("SELECT xu, encode(name, 'escape'), save_version FROM players WHERE id = $1", {id});
            out.push_back(std::string(row.text(0, 0)) + " " + std::string(row.text(0, 1)) + " " +
                          std::string(row.text(0, 2)));
        }
        return out;
    }

    PostgresProcess postgres_;
    std::vector<std::int64_t> ids_;
    std::vector<std::vector<unsigned char>> tokens_;
};

}  // namespace

// Each case is one batch of three saves (ann, bob, cy in this order, each through its session)
// plus one more write in the middle (of dee, or with a token of no session); the middle write
// either succeeds, finds no session, fails on its own, or fails in PostgreSQL and so spoils the
// pipelined batch, which is written again.
TEST_F(PostgresBatchTest, AFailingWriteOfAPipelinedBatchIsUndoneAloneAndEveryOtherSaveKeepsItsVersion) {
    using Outcome = Storage::SessionSave;
    enum class Middle { saveOfNoSession, saveFailsInPostgres, saveThenFails, signInThenFails, signIn };
    struct Case {
        Middle middle;
        bool middleKept;
    };
    for (const auto& [middle, middleKept] :
         {Case{Middle::saveOfNoSession, true}, Case{Middle::saveFailsInPostgres, false},
          Case{Middle::saveThenFails, false}, Case{Middle::signInThenFails, false},
          Case{Middle::signIn, true}}) {
        SCOPED_TRACE(static_cast<int>(middle));
        PostgresStorage storage(postgres_.url(), PostgresStorage::Opening::existing);
        const std::string deeBefore = stored()[3];
        struct Save {
            Storage::Score score;
            Outcome outcome = Outcome::pending;
        };
        std::vector<std::shared_ptr<Save>> saves;
        std::vector<int> outcomes(4, -1);
        std::mutex mutex;
        {
            CommitQueue queue(std::vector<Storage*>{&storage}, 128, 1);
            std::promise<void> release;
            auto released = release.get_future().share();
            const auto record = [&](int index) {
                return [&, index](bool committed) {
                    const std::lock_guard lock(mutex);
                    outcomes[static_cast<std::size_t>(index)] = committed ? 1 : 0;
                };
            };
            // The first write holds the writer until the rest are queued, so that they share a batch.
            queue.submit([released](Storage&) { released.wait(); }, [](bool) {});
            const auto save = [&](int slot, const std::vector<unsigned char>& token, std::int64_t xu) {
                saves.push_back(std::make_shared<Save>(Save{{0, xu, 0, "new" + std::to_string(xu), "", ""}}));
                queue.submit(
                    [save = saves.back(), token](Storage& s) {
                        s.storeScoreForSession(token, save->score, save->outcome, 2);
                    },
                    record(slot));
            };
            save(0, tokens_[0], 10);
            switch (middle) {
                case Middle::saveOfNoSession:
                    save(1, std::vector<unsigned char>(32, 99), 11);
                    break;
                case Middle::saveFailsInPostgres:
                    save(1, tokens_[3], 13);
                    break;
                case Middle::saveThenFails:
                    queue.submit(
                        [token = tokens_[3]](Storage& s) {
                            Storage::Score doomed{0, 77, 0, "doomed", "", ""};
                            Outcome outcome = Outcome::pending;
                            s.storeScoreForSession(token, doomed, outcome, 2);
                            throw std::runtime_error("this write fails half way");
                        },
                        record(1));
                    break;
                case Middle::signInThenFails:
                case Middle::signIn:
                    queue.submit(
                        [id = ids_[3], fails = middle == Middle::signInThenFails](Storage& s) {
                            const std::vector<unsigned char> token(32, fails ? 1 : 2);
                            s.createSession(token, id, 100, 2);
                            if (fails) throw std::runtime_error("this write fails half way");
                        },
                        record(1));
                    break;
            }
            save(2, tokens_[1], 20);
            save(3, tokens_[2], 30);
            release.set_value();
            queue.stop();
        }
        EXPECT_EQ(outcomes, (std::vector<int>{1, middleKept ? 1 : 0, 1, 1}));
        if (middle == Middle::saveOfNoSession) {
            EXPECT_EQ(saves[1]->outcome, Outcome::unknownToken);
        }
        // Every kept save is stored for its session's player, and learnt the version it was stored with.
        const auto rows = stored();
        const std::size_t keptSaves[] = {0, saves.size() - 2, saves.size() - 1};
        for (std::size_t player = 0; player < 3; ++player) {
            const auto& save = *saves[keptSaves[player]];
            EXPECT_EQ(save.outcome, Outcome::stored);
            EXPECT_EQ(save.score.playerId, ids_[player]);
            EXPECT_GT(save.score.version, 0);
            EXPECT_EQ(rows[player], std::to_string(save.score.xu) + " " + save.score.name + " " +
                                        std::to_string(save.score.version));
        }
        EXPECT_EQ(rows[3], deeBefore);
        PostgresConnection db(postgres_.url());
        EXPECT_EQ(db.exec("SELECT count(*) FROM sessions").number(0, 0), middle == Middle::signIn ? 5 : 4);
        db.exec("DELETE FROM sessions WHERE player_id = $1 AND expires_at = 100 AND token_hash <> $2",
                {ids_[3], std::span<const unsigned char>(tokens_[3])});
    }
}

// A save through a session answers what the token check before it would have: no session, an
// expired one, a locked player; only a live session of an unlocked player stores the score.
TEST_F(PostgresBatchTest, ASaveThroughASessionIsMadeOnlyForALiveSessionOfAnUnlockedPlayer) {
    using Outcome = Storage::SessionSave;
    PostgresStorage storage(postgres_.url(), PostgresStorage::Opening::existing);
    PostgresConnection db(postgres_.url());
    db.exec("UPDATE players SET locked = true WHERE id = $1", {ids_[2]});
    struct Case {
        std::vector<unsigned char> token;
        std::int64_t now;
        Outcome expected;
    };
    for (const bool pipelined : {true, false}) {
        for (const auto& [token, now, expected] :
             {Case{tokens_[0], 99, Outcome::stored}, Case{tokens_[1], 100, Outcome::expired},
              Case{tokens_[2], 50, Outcome::locked},
              Case{std::vector<unsigned char>(32, 0), 50, Outcome::unknownToken}}) {
            SCOPED_TRACE(static_cast<int>(expected) + (pipelined ? 10 : 0));
            const std::string before = stored()[1] + stored()[2];
            Storage::Score score{0, 40, 0, "now", "", ""};
            Outcome outcome = Outcome::pending;
            storage.pipelineWrites(pipelined);
            storage.beginBatch();
            storage.beginItem();
            storage.storeScoreForSession(token, score, outcome, now);
            storage.endItem(true);
            storage.commitBatch();
            EXPECT_EQ(outcome, expected);
            if (expected == Outcome::stored) {
                EXPECT_EQ(score.playerId, ids_[0]);
                EXPECT_EQ(stored()[0], "40 now " + std::to_string(score.version));
            }
            EXPECT_EQ(stored()[1] + stored()[2], before);
        }
    }
}

// A save that has to wait for another server's save of the same player (its row locked by a
// transaction still open) draws its version only once it holds the row: the save committed later
// carries the larger version, which is what keeps the newer of the two on the board in Redis.
TEST_F(PostgresBatchTest, ASaveThatWaitsForAnotherOfTheSamePlayerDrawsTheLargerVersion) {
    PostgresConnection other(postgres_.url());
    other.exec("BEGIN");
    other.exec("SELECT id FROM players WHERE id = $1 FOR UPDATE", {ids_[0]});
    Storage::Score score{0, 41, 0, "waited", "", ""};
    Storage::SessionSave outcome = Storage::SessionSave::pending;
    auto waiting = std::async(std::launch::async, [&] {
        PostgresStorage storage(postgres_.url(), PostgresStorage::Opening::existing);
        storage.pipelineWrites(true);
        storage.beginBatch();
        storage.beginItem();
        storage.storeScoreForSession(tokens_[0], score, outcome, 2);
        storage.endItem(true);
        storage.commitBatch();
    });
    PostgresConnection watcher(postgres_.url());
    while (
        watcher.exec("SELECT count(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock'").number(0, 0) ==
        0) {
        ASSERT_NE(waiting.wait_for(std::chrono::milliseconds(10)), std::future_status::ready);
    }
    const auto otherVersion =
        other
            .exec(
                "UPDATE players SET xu = 40, save_version = nextval('score_events') WHERE id = $1 "
                "RETURNING save_version",
                {ids_[0]})
            .number(0, 0);
    other.exec("COMMIT");
    waiting.get();
    EXPECT_EQ(outcome, Storage::SessionSave::stored);
    EXPECT_GT(score.version, otherVersion);
    EXPECT_EQ(stored()[0], "41 waited " + std::to_string(score.version));
}
