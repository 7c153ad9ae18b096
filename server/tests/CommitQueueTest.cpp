#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "CommitQueue.h"
#include "SqliteStorage.h"
#include "TestDirectory.h"

namespace {

class CommitQueueTest : public ::testing::Test {
protected:
    std::string database() const { return folder_.file("queue.db"); }

    TestDirectory folder_;
};

}  // namespace

TEST_F(CommitQueueTest, AFailingWriteIsUndoneWithoutLosingTheOthersInItsBatch) {
    std::vector<int> outcomes(4, -1);
    {
        SqliteStorage storage(database(), SqliteStorage::Opening::create);
        CommitQueue queue(storage);
        std::promise<void> release;
        auto released = release.get_future().share();
        std::mutex mutex;
        auto record = [&](int index) {
            return [&, index](bool committed) {
                const std::lock_guard lock(mutex);
                outcomes[static_cast<std::size_t>(index)] = committed ? 1 : 0;
            };
        };
        // The first write holds the writer until the next three are queued, so they share a batch.
        queue.submit(
            [released](Storage& s) {
                released.wait();
                s.createAccount("first", "-", "hash", 1);
            },
            record(0));
        queue.submit([](Storage& s) { s.createAccount("second", "-", "hash", 1); }, record(1));
        queue.submit(
            [](Storage& s) {
                s.createAccount("doomed", "-", "hash", 1);
                throw std::runtime_error("this write fails half way");
            },
            record(2));
        queue.submit([](Storage& s) { s.createAccount("third", "-", "hash", 1); }, record(3));
        release.set_value();
        queue.stop();
        // After stop, writes are refused at once rather than lost silently.
        bool refused = false;
        queue.submit([](Storage&) {}, [&](bool committed) { refused = !committed; });
        EXPECT_TRUE(refused);
    }
    EXPECT_EQ(outcomes, (std::vector<int>{1, 1, 0, 1}));
    SqliteStorage reopened(database(), SqliteStorage::Opening::existing);
    EXPECT_TRUE(reopened.findAccount("first"));
    EXPECT_TRUE(reopened.findAccount("second"));
    EXPECT_FALSE(reopened.findAccount("doomed"));
    EXPECT_TRUE(reopened.findAccount("third"));
}

TEST_F(CommitQueueTest, RepeatingAScoreKeepsWhenItWasReached) {
    SqliteStorage storage(database(), SqliteStorage::Opening::create);
    storage.beginBatch();
    const auto id = storage.createAccount("p", "-", "hash", 1).value();
    EXPECT_EQ(storage.saveScore({id, 50, 7, "a", "", ""}, 1), 7);
    EXPECT_EQ(storage.saveScore({id, 50, 9, "b", "", ""}, 2), 7);    // same score: still reached at 7
    EXPECT_EQ(storage.saveScore({id, 60, 11, "c", "", ""}, 3), 11);  // a new score is reached now
    EXPECT_EQ(storage.createAccount("p", "-", "other", 1), std::nullopt);
    storage.commitBatch();
    std::vector<Storage::Score> scores;
    for (std::size_t part = 0; part < 3; ++part) {
        storage.forEachScore(part, 3, [&](Storage::Score&& score) { scores.push_back(score); });
    }
    ASSERT_EQ(scores.size(), 1u);
    EXPECT_EQ(scores[0].xu, 60);
    EXPECT_EQ(scores[0].name, "c");
}

namespace {

// The real storage, counting its commits and how many of them flushes have made durable.
class CountingStorage : public SqliteStorage {
public:
    using SqliteStorage::SqliteStorage;

    void commitBatch() override {
        SqliteStorage::commitBatch();
        ++committed_;
    }
    void syncCommitted() override {
        const long covered = committed_.load();
        SqliteStorage::syncCommitted();
        // Flushes may overlap and end in any order.
        long before = durable_.load();
        while (before < covered && !durable_.compare_exchange_weak(before, covered)) {
        }
    }
    // The number the batch being written will have once committed.
    long nextCommit() const { return committed_.load() + 1; }
    long durable() const { return durable_.load(); }

private:
    std::atomic<long> committed_{0};
    std::atomic<long> durable_{0};
};

}  // namespace

// Writers submit from several threads at once; each write is answered only after a flush that
// began once its batch was committed.
TEST_F(CommitQueueTest, EveryWriteIsAnsweredOnlyOnceAFlushCoversItsCommit) {
    CountingStorage storage(database(), SqliteStorage::Opening::create);
    storage.beginBatch();
    const auto id = storage.createAccount("p", "-", "hash", 1).value();
    storage.commitBatch();
    std::atomic<int> early{0};
    std::atomic<int> answered{0};
    {
        CommitQueue queue(storage);
        std::vector<std::thread> writers;
        writers.reserve(6);
        for (int t = 0; t < 6; ++t) {
            writers.emplace_back([&, t] {
                for (int i = 0; i < 200; ++i) {
                    auto batch = std::make_shared<long>(0);
                    std::promise<void> done;
                    queue.submit(
                        [&, batch, t, i](Storage& s) {
                            *batch = storage.nextCommit();
                            s.saveScore({id, t * 1000 + i, t * 1000 + i, "n", "", ""}, 1);
                        },
                        [&, batch](bool committed) {
                            if (!committed || storage.durable() < *batch) ++early;
                            ++answered;
                            done.set_value();
                        });
                    done.get_future().wait();
                }
            });
        }
        for (auto& writer : writers) writer.join();
    }
    EXPECT_EQ(answered.load(), 1200);
    EXPECT_EQ(early.load(), 0);
}
