// The writer on PostgreSQL: a batch's saves travel in one pipeline, and what fails among them is
// undone without losing the rest of the batch.
#include <gtest/gtest.h>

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
        for (const char* name : {"ann", "bob", "cy", "dee"}) {
            ids_.push_back(*init.createAccount(name, "-", "hash", 1));
            init.saveScore({ids_.back(), 5, 0, "old", "", ""}, 1);
        }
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
};

}  // namespace

// Each case is one batch of three saves (ann, bob, cy in this order) plus one more write in the
// middle (of dee, or of no player); the middle write either succeeds, fails on its own, or spoils
// the pipelined batch.
TEST_F(PostgresBatchTest, AFailingWriteOfAPipelinedBatchIsUndoneAloneAndEveryOtherSaveKeepsItsVersion) {
    enum class Middle { saveOfNoPlayer, saveThenFails, signInThenFails, signIn };
    struct Case {
        Middle middle;
        bool middleKept;
    };
    for (const auto& [middle, middleKept] :
         {Case{Middle::saveOfNoPlayer, false}, Case{Middle::saveThenFails, false},
          Case{Middle::signInThenFails, false}, Case{Middle::signIn, true}}) {
        SCOPED_TRACE(static_cast<int>(middle));
        PostgresStorage storage(postgres_.url(), PostgresStorage::Opening::existing);
        const std::string deeBefore = stored()[3];
        std::vector<std::shared_ptr<Storage::Score>> scores;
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
            const auto save = [&](int slot, std::int64_t id, std::int64_t xu) {
                scores.push_back(std::make_shared<Storage::Score>(
                    Storage::Score{id, xu, 0, "new" + std::to_string(xu), "", ""}));
                queue.submit([score = scores.back()](Storage& s) { s.storeScore(*score, 2); }, record(slot));
            };
            save(0, ids_[0], 10);
            switch (middle) {
                case Middle::saveOfNoPlayer:
                    save(1, 999999, 11);
                    break;
                case Middle::saveThenFails:
                    queue.submit(
                        [id = ids_[3]](Storage& s) {
                            Storage::Score doomed{id, 77, 0, "doomed", "", ""};
                            s.storeScore(doomed, 2);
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
            save(2, ids_[1], 20);
            save(3, ids_[2], 30);
            release.set_value();
            queue.stop();
        }
        EXPECT_EQ(outcomes, (std::vector<int>{1, middleKept ? 1 : 0, 1, 1}));
        // Every kept save is stored, and its Score learnt the version it was stored with.
        const auto rows = stored();
        const std::size_t keptScores[] = {0, scores.size() - 2, scores.size() - 1};
        for (std::size_t player = 0; player < 3; ++player) {
            const auto& score = *scores[keptScores[player]];
            EXPECT_GT(score.version, 0);
            EXPECT_EQ(rows[player],
                      std::to_string(score.xu) + " " + score.name + " " + std::to_string(score.version));
        }
        EXPECT_EQ(rows[3], deeBefore);
        PostgresConnection db(postgres_.url());
        EXPECT_EQ(db.exec("SELECT count(*) FROM sessions").number(0, 0), middle == Middle::signIn ? 1 : 0);
        db.exec("DELETE FROM sessions");
    }
}
