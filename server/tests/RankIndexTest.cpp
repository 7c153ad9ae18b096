/*
 * Checks the in-memory ranking by applying the same updates to it and to a plain map, then
 * comparing the index with the sorted map in both directions, from rank to player and from player
 * to rank. Fixed random seeds repeat the same sequence on each run. Small handwritten boards pin
 * down the order, the range limits and the texts, which the random comparison alone would not
 * settle. Further tests cover bulk loading, reuse of memory, refusal at capacity and the
 * arithmetic of leaderboard blocks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "Leaderboard.h"
#include "RankIndex.h"

namespace {

// The name follows from the id, and city and country stay empty, so entries differ only in what
// decides their rank.
RankIndex::Item item(std::int64_t userId, std::int64_t xu, std::int64_t seq) {
    return RankIndex::Item{userId, xu, seq, "n" + std::to_string(userId), "", ""};
}

// The board as a plain sorted list, against which the skiplist is checked.
std::vector<RankIndex::Item> model(const std::map<std::int64_t, RankIndex::Item>& players) {
    std::vector<RankIndex::Item> sorted;
    sorted.reserve(players.size());
    for (const auto& [id, entry] : players) sorted.push_back(entry);
    // The order comes from RankIndex::before itself, so a wrong rule there could go unnoticed
    // here; the handwritten list in the first test guards against that.
    std::sort(sorted.begin(), sorted.end(), RankIndex::before);
    return sorted;
}

// A failed ASSERT in here returns from this helper only; the calling test carries on with its next
// step.
void expectSame(const RankIndex& index, const std::map<std::int64_t, RankIndex::Item>& players) {
    const auto sorted = model(players);
    ASSERT_EQ(index.size(), sorted.size());
    std::vector<std::int64_t> listed;
    // Asks for five ranks more than exist, so that surplus entries would be listed and caught by
    // the size check.
    index.visitRange(1, sorted.size() + 5, [&](std::uint64_t rank, const RankIndex::Item& entry) {
        // Ranks must arrive as 1, 2, 3 without gaps: before each push the list holds exactly the
        // entries ranked above.
        EXPECT_EQ(rank, listed.size() + 1);
        listed.push_back(entry.userId);
    });
    ASSERT_EQ(listed.size(), sorted.size());
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        ASSERT_EQ(listed[i], sorted[i].userId) << "at rank " << i + 1;
        ASSERT_EQ(index.rankOf(sorted[i].userId), i + 1);
    }
}

}  // namespace

TEST(RankIndexTest, OrdersByScoreThenWhoReachedItFirstThenUserId) {
    RankIndex index;
    index.upsert(item(1, 100, 5));
    index.upsert(item(2, 100, 3));  // same score, reached earlier
    index.upsert(item(3, 200, 9));
    index.upsert(item(4, 100, 3));  // same score and seq: lower user id wins
    index.upsert(item(5, -7, 1));
    std::vector<std::int64_t> order;
    index.visitRange(1, 10,
                     [&](std::uint64_t, const RankIndex::Item& entry) { order.push_back(entry.userId); });
    // Player 3 leads with 200. Among the three at 100, seq 3 comes before seq 5, and of the two
    // with seq 3 id 2 comes before id 4. The negative score is ranked last like any other.
    EXPECT_EQ(order, (std::vector<std::int64_t>{3, 2, 4, 1, 5}));
    EXPECT_EQ(index.rankOf(5), 5u);
    EXPECT_FALSE(index.rankOf(6).has_value());
    EXPECT_FALSE(index.rankOf(999999).has_value());
}

TEST(RankIndexTest, RandomUpdatesMatchASortedList) {
    // Player ids as row ids come (dense from 1), and spread over the whole 64-bit range.
    std::mt19937_64 spread(9);
    std::vector<std::int64_t> sparse;
    sparse.reserve(700);
    // The shift clears the top bit, so the drawn value fits a signed 64-bit integer without
    // turning negative.
    for (int i = 0; i < 700; ++i) sparse.push_back(static_cast<std::int64_t>(spread() >> 1) + 1);
    // Two ids are set by hand: one just too large for 32 bits or a small table, and the largest a
    // signed 64-bit id can be.
    sparse[0] = std::int64_t{1} << 35;
    sparse[1] = std::numeric_limits<std::int64_t>::max();
    for (const bool dense : {true, false}) {
        // Seeded anew for each round, so the dense and the sparse round make the same picks and
        // scores and differ only in their ids.
        std::mt19937_64 random(42);
        RankIndex index;
        std::map<std::int64_t, RankIndex::Item> players;
        std::int64_t seq = 0;
        for (int step = 0; step < 20000; ++step) {
            const auto pick = static_cast<std::size_t>(random() % 700);
            // With 20000 steps over 700 ids, each player is updated about 28 times, so most steps
            // are moves rather than inserts.
            const std::int64_t id = dense ? static_cast<std::int64_t>(pick) + 1 : sparse[pick];
            // A narrow score range makes ties common.
            const auto entry = item(id, static_cast<std::int64_t>(random() % 50) - 10, ++seq);
            players[id] = entry;
            index.upsert(entry);
            // A full comparison is costly, so it runs on 21 of the steps, from step 0 to step
            // 19940, and once more after the loop.
            if (step % 997 == 0) expectSame(index, players);
        }
        expectSame(index, players);
        // 701 is the first id past the dense ones, a likely place for an off-by-one; 12345 is not
        // among the sparse ids.
        EXPECT_FALSE(index.rankOf(dense ? 701 : 12345).has_value());
    }
}

TEST(RankIndexTest, BulkLoadThenUpdatesMatchASortedList) {
    std::mt19937_64 random(7);
    std::map<std::int64_t, RankIndex::Item> players;
    for (std::int64_t id = 1; id <= 5000; ++id)
        players[id] = item(id, static_cast<std::int64_t>(random() % 300), id);
    RankIndex index;
    // assignSorted is given entries already in board order, which model() provides; the map itself
    // is ordered by id.
    index.assignSorted(model(players));
    expectSame(index, players);
    // Starts above the 5000 sequence numbers used by the load, so every update counts as later
    // than any loaded entry.
    std::int64_t seq = 10000;
    for (int step = 0; step < 3000; ++step) {
        // Ids run from 1 to 6000 while 5000 were loaded, so about one step in six picks an id
        // outside the load.
        const std::int64_t id = 1 + static_cast<std::int64_t>(random() % 6000);  // some new players too
        players[id] = item(id, static_cast<std::int64_t>(random() % 300), ++seq);
        index.upsert(players[id]);
    }
    expectSame(index, players);
}

TEST(RankIndexTest, RangeStartsAtTheAskedRankAndStopsAtTheEnd) {
    RankIndex index;
    // Scores fall from 99 to 90 as ids rise, so each player's rank equals the id, which the
    // visitor below relies on.
    for (std::int64_t id = 1; id <= 10; ++id) index.upsert(item(id, 100 - id, id));
    std::vector<std::uint64_t> ranks;
    index.visitRange(8, 5, [&](std::uint64_t rank, const RankIndex::Item& entry) {
        ranks.push_back(rank);
        EXPECT_EQ(entry.userId, static_cast<std::int64_t>(rank));
    });
    EXPECT_EQ(ranks, (std::vector<std::uint64_t>{8, 9, 10}));
    ranks.clear();
    // Rank 11 is past the end and rank 0 comes before the first, as ranks start at 1. Neither may
    // visit anything.
    index.visitRange(11, 5, [&](std::uint64_t rank, const RankIndex::Item&) { ranks.push_back(rank); });
    index.visitRange(0, 5, [&](std::uint64_t rank, const RankIndex::Item&) { ranks.push_back(rank); });
    EXPECT_TRUE(ranks.empty());
}

TEST(LeaderboardTest, AroundMeIsTheBlockOfCountRanksHoldingThePlayer) {
    struct Case {
        std::uint64_t rank, count, first;
    };
    // The cases fit (rank - 1) / count * count + 1 in whole numbers. Rank 200 with count 100 gives
    // 1 * 100 + 1 = 101, and rank 201 gives 201, so a block's last rank stays in its own block.
    const Case cases[] = {
        {234, 100, 201}, {200, 100, 101},  {201, 100, 201}, {1, 100, 1}, {100, 100, 1},
        {101, 100, 101}, {1000, 100, 901}, {5, 3, 4},       {10, 3, 10}, {1, 1, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Leaderboard::blockStart(c.rank, c.count), c.first)
            << "rank " << c.rank << ", count " << c.count;
}

// Runs loaded on different threads number their countries each in their own order; the merged
// board and later moves must still hand back every entry's own texts.
TEST(RankIndexTest, EntriesKeepTheirTextsThroughLoadingAndMoves) {
    const auto entry = [](std::int64_t id, std::int64_t xu, std::string name, std::string city,
                          std::string country) {
        return RankIndex::Item{id, xu, id, std::move(name), std::move(city), std::move(country)};
    };
    std::vector<RankIndex::Run> runs;
    runs.emplace_back(1);
    // The name contains separators and repeats the city and country; it must come back whole and
    // not be split.
    runs[0].add(entry(1, 50, "Ann|Hanoi|Vietnam|vn.png", "Hanoi", "Vietnam"));
    runs[0].add(entry(2, 40, "Bob", "", "France"));
    runs.emplace_back(2);
    // France is the second country of the first run but the first of this one, so numbers carried
    // over without translation would swap countries.
    runs[1].add(entry(3, 45, "Chi", "", "France"));
    runs[1].add(entry(4, 30, std::string(300, 'x'), "", ""));
    runs[1].add(entry(5, 60, "Dan", "Lyon", "Vietnam"));
    // Each run is sorted on its own before it is handed over; assignRuns then merges them.
    for (auto& run : runs) run.sort();
    RankIndex index;
    index.assignRuns(std::move(runs));
    // Moves Bob from fourth place to first and changes all his texts, so anything left of the old
    // entry would show.
    index.upsert(entry(2, 70, "Bob again", "Paris", "Japan"));

    std::vector<RankIndex::Item> listed;
    // Taking the item as an rvalue lets the visitor keep it by moving its strings out.
    index.visitRange(1, 10,
                     [&](std::uint64_t, RankIndex::Item&& item) { listed.push_back(std::move(item)); });
    ASSERT_EQ(listed.size(), 5u);
    const std::vector<std::tuple<std::int64_t, std::string, std::string, std::string>> expected = {
        {2, "Bob again", "Paris", "Japan"},
        {5, "Dan", "Lyon", "Vietnam"},
        {1, "Ann|Hanoi|Vietnam|vn.png", "Hanoi", "Vietnam"},
        {3, "Chi", "", "France"},
        {4, std::string(300, 'x'), "", ""}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& [id, name, city, country] = expected[i];
        EXPECT_EQ(listed[i].userId, id) << "rank " << i + 1;
        EXPECT_EQ(listed[i].name, name) << "rank " << i + 1;
        EXPECT_EQ(listed[i].city, city) << "rank " << i + 1;
        EXPECT_EQ(listed[i].country, country) << "rank " << i + 1;
    }
}

// A move replaces the player's node; the space of replaced nodes must be taken again, or a board
// that only moves would grow without end. Names change length now and then, so nodes of many
// sizes are released and taken.
TEST(RankIndexTest, MovesReuseTheSpaceOfReplacedEntries) {
    std::mt19937_64 random(5);
    std::map<std::int64_t, RankIndex::Item> players;
    RankIndex index;
    const auto put = [&](std::int64_t id, std::int64_t seq) {
        auto entry = item(id, static_cast<std::int64_t>(random() % 1000), seq);
        // About one entry in eight gets a name longer by 0 to 39 characters.
        if (random() % 8 == 0) entry.name += std::string(random() % 40, 'x');
        players[id] = entry;
        index.upsert(entry);
    };
    std::int64_t seq = 0;
    for (std::int64_t id = 1; id <= 3000; ++id) put(id, ++seq);
    // Measured once all 3000 players are in, so any later growth comes from moves alone.
    const std::size_t filled = index.memoryBytes();
    for (int step = 0; step < 300000; ++step) put(1 + static_cast<std::int64_t>(random() % 3000), ++seq);
    // The 300000 moves replace each entry about 100 times. A quarter more memory is allowed for
    // the varying sizes, far less than keeping the old nodes would take.
    EXPECT_LT(index.memoryBytes(), filled + filled / 4);
    expectSame(index, players);
}

// At its capacity the index refuses what it cannot hold and keeps every player where it was.
TEST(RankIndexTest, AFullIndexRefusesAndKeepsItsEntries) {
    RankIndex index(std::size_t{1} << 20);
    std::map<std::int64_t, RankIndex::Item> players;
    std::int64_t id = 0;
    try {
        for (; id < 100000; ++id) {
            const auto entry = item(id, id % 77, id);
            // The index is updated before the map: when upsert throws, the refused player is not
            // in the map, and the two still agree.
            index.upsert(entry);
            players[id] = entry;
        }
        FAIL() << "1 MiB took 100,000 entries";
    } catch (const RankIndex::Full&) {
    }
    // Keeps the test from passing on an index that refuses far too early.
    EXPECT_GT(players.size(), 5000u);
    expectSame(index, players);
    // A move that needs a node of a size no released node has is refused as well.
    EXPECT_THROW(index.upsert(RankIndex::Item{3, 1000, 999999, std::string(200, 'y'), "", ""}),
                 RankIndex::Full);
    expectSame(index, players);

    // A rebuild that does not fit leaves the board as it was.
    std::vector<RankIndex::Run> runs(1);
    // All 30000 entries have score 1, unlike most of the board, so a rebuild applied in part would
    // be seen in the comparison.
    for (std::int64_t more = 0; more < 30000; ++more) runs[0].add(item(more, 1, more));
    runs[0].sort();
    EXPECT_THROW(index.assignRuns(std::move(runs)), RankIndex::Full);
    expectSame(index, players);
}
