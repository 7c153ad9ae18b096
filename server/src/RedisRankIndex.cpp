// The leaderboard in Redis, shared by every server process: a sorted set kept in step with PostgreSQL.

#include "RedisRankIndex.h"

#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "BoardMember.h"
#include "Logger.h"

namespace {

using Reply = RedisConnection::Reply;
using Clock = std::chrono::steady_clock;

const std::string boardKey = "cascade:board";
const std::string playersKey = "cascade:players";
const std::string readyKey = "cascade:ready";
const std::string lockKey = "cascade:rebuild";

// Puts ARGV's triples (user id, version, member) on the board, each unless the player's entry comes
// from the same or a later save. Returns each triple's player's rank (from 0) right after its put, or
// -1 for all while the board is not whole.
const std::string putScript = R"lua(
local whole = redis.call('EXISTS', KEYS[3]) == 1
local ranks = {}
for i = 1, #ARGV, 3 do
  local member = ARGV[i + 2]
  local old = redis.call('HGET', KEYS[2], ARGV[i])
  local keep = false
  if old then
    local space = string.find(old, ' ', 1, true)
    local oldMember = string.sub(old, space + 1)
    if tonumber(string.sub(old, 1, space - 1)) >= tonumber(ARGV[i + 1]) then
      member = oldMember
      keep = true
    else
      redis.call('ZREM', KEYS[1], oldMember)
    end
  end
  if not keep then
    redis.call('ZADD', KEYS[1], 0, member)
    redis.call('HSET', KEYS[2], ARGV[i], ARGV[i + 1] .. ' ' .. member)
  end
  ranks[#ranks + 1] = whole and redis.call('ZRANK', KEYS[1], member) or -1
end
return ranks
)lua";

// The first ARGV[1] members, or nil while the board is not whole.
const std::string topScript = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return false end
return redis.call('ZRANGE', KEYS[1], 0, tonumber(ARGV[1]) - 1)
)lua";

// {first rank from 0, members} of the block of ARGV[2] ranks that holds player ARGV[1]; {} when the
// player is not on the board; nil while the board is not whole.
const std::string aroundScript = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return false end
local entry = redis.call('HGET', KEYS[2], ARGV[1])
if not entry then return {} end
local member = string.sub(entry, string.find(entry, ' ', 1, true) + 1)
local rank = redis.call('ZRANK', KEYS[1], member)
local count = tonumber(ARGV[2])
local first = rank - rank % count
return {first, redis.call('ZRANGE', KEYS[1], first, first + count - 1)}
)lua";

// Marks the board whole (ARGV[2] is the run_id) and lets go of the lock, if the lock is still
// ARGV[1]'s: a flush during the rebuild took the lock away with the board, and the rebuild is void.
const std::string finishScript = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
redis.call('SET', KEYS[2], ARGV[2])
redis.call('DEL', KEYS[1])
return 1
)lua";

// Extends the lock while it is still ARGV[1]'s.
const std::string extendScript = R"lua(
if redis.call('GET', KEYS[1]) ~= ARGV[1] then return 0 end
return redis.call('PEXPIRE', KEYS[1], ARGV[2])
)lua";

const std::string putSha = RedisConnection::scriptSha(putScript);
const std::string topSha = RedisConnection::scriptSha(topScript);
const std::string aroundSha = RedisConnection::scriptSha(aroundScript);
const std::string finishSha = RedisConnection::scriptSha(finishScript);
const std::string extendSha = RedisConnection::scriptSha(extendScript);

Storage::Unavailable notWhole() {
    return Storage::Unavailable("the leaderboard is being rebuilt");
}

std::string runId(RedisConnection& redis) {
    const auto info = redis.command({"INFO", "server"});
    const auto start = info.text.find("run_id:");
    if (start == std::string::npos) throw RedisConnection::Broken("redis: INFO names no run_id");
    const auto end = info.text.find_first_of("\r\n", start);
    return info.text.substr(start + 7, end - start - 7);
}

std::string randomToken() {
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        throw std::runtime_error("no random bytes for the rebuild lock");
    std::string token;
    char pair[3];
    for (const unsigned char byte : bytes) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        token += pair;
    }
    return token;
}

constexpr long lockMillis = 15000;

}  // namespace

class RedisRankIndex::Lease {
public:
    Lease(const RedisRankIndex& owner, std::unique_ptr<RedisConnection> connection)
        : owner_(owner), connection_(std::move(connection)) {}
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    ~Lease() {
        const std::lock_guard lock(owner_.poolMutex_);
        owner_.idle_.push_back(std::move(connection_));
    }
    RedisConnection& operator*() const { return *connection_; }

private:
    const RedisRankIndex& owner_;
    std::unique_ptr<RedisConnection> connection_;
};

RedisRankIndex::RedisRankIndex(const std::string& url, Storage& storage) : url_(url), storage_(storage) {
    // Checks the URL at once, so that a malformed one stops the start.
    idle_.push_back(std::make_unique<RedisConnection>(url_));
}

RedisRankIndex::~RedisRankIndex() {
    recordQueued();
    {
        const std::lock_guard lock(watchMutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (watcher_.joinable()) watcher_.join();
}

RedisRankIndex::Lease RedisRankIndex::connection() const {
    std::unique_ptr<RedisConnection> connection;
    {
        const std::lock_guard lock(poolMutex_);
        if (!idle_.empty()) {
            connection = std::move(idle_.back());
            idle_.pop_back();
        }
    }
    if (!connection) connection = std::make_unique<RedisConnection>(url_);
    return Lease(*this, std::move(connection));
}

Reply RedisRankIndex::script(RedisConnection& redis, const std::string& source, const std::string& sha,
                             std::vector<std::string> keysAndArgs, int keys) {
    std::vector<std::string> words{"EVALSHA", sha, std::to_string(keys)};
    words.insert(words.end(), std::make_move_iterator(keysAndArgs.begin()),
                 std::make_move_iterator(keysAndArgs.end()));
    auto reply = redis.command(words);
    if (reply.type == Reply::Type::error && reply.text.rfind("NOSCRIPT", 0) == 0) {
        words[0] = "EVAL";
        words[1] = source;
        reply = redis.command(words);
    }
    if (reply.type == Reply::Type::error) throw RedisConnection::Broken("redis: " + reply.text);
    return reply;
}

bool RedisRankIndex::whole(RedisConnection& redis) const {
    const auto ready = redis.command({"GET", readyKey});
    if (ready.type != Reply::Type::text) return false;
    if (ready.text == runId(redis)) return true;
    // Another Redis process made this board: it was restarted from a snapshot that may lack later saves.
    redis.command({"DEL", readyKey});
    Logger::line("ranks: Redis was restarted with an older copy of the board; rebuilding it");
    return false;
}

RedisRankIndex::Rebuilt RedisRankIndex::rebuild(RedisConnection& redis, bool dropFirst,
                                                std::size_t* players) {
    const std::string token = randomToken();
    const auto taken = redis.command({"SET", lockKey, token, "NX", "PX", std::to_string(lockMillis)});
    if (taken.type != Reply::Type::status) return Rebuilt::busy;
    const auto started = Clock::now();
    if (dropFirst) {
        redis.command({"DEL", readyKey, boardKey, playersKey});
    } else {
        redis.command({"DEL", readyKey});
    }
    const std::string id = runId(redis);
    redis.command({"SCRIPT", "LOAD", putScript});
    // Every ranked player of the store, in pipelined batches; saves committed meanwhile reach Redis
    // through record() and win by their later version.
    std::size_t count = 0;
    std::vector<std::vector<std::string>> commands;
    std::vector<std::string> batch;
    auto lastExtended = Clock::now();
    const auto flush = [&](bool last) {
        if (!batch.empty()) {
            std::vector<std::string> words{"EVALSHA", putSha, "3", boardKey, playersKey, readyKey};
            words.insert(words.end(), std::make_move_iterator(batch.begin()),
                         std::make_move_iterator(batch.end()));
            commands.push_back(std::move(words));
            batch.clear();
        }
        if (commands.size() < 16 && !last) return;
        if (!commands.empty()) {
            for (const auto& reply : redis.pipeline(commands)) {
                if (reply.type == Reply::Type::error) throw RedisConnection::Broken("redis: " + reply.text);
            }
            commands.clear();
        }
        if (Clock::now() - lastExtended > std::chrono::milliseconds(lockMillis / 3)) {
            script(redis, extendScript, extendSha, {lockKey, token, std::to_string(lockMillis)}, 1);
            lastExtended = Clock::now();
        }
    };
    // Lets go of the lock when the rebuild fails half-way, so that another try need not wait for it to
    // expire.
    struct Release {
        RedisConnection& redis;
        const std::string& token;
        bool armed = true;
        ~Release() {
            if (!armed) return;
            try {
                script(redis, extendScript, extendSha, {lockKey, token, "1"}, 1);
            } catch (const std::exception&) {
            }
        }
    } release{redis, token};
    storage_.forEachScore(0, 1, [&](Storage::Score&& score) {
        const std::string member =
            BoardMember::encode({score.playerId, score.xu, score.reachedSeq, std::move(score.name),
                                 std::move(score.city), std::move(score.country)});
        batch.push_back(std::to_string(score.playerId));
        batch.push_back(std::to_string(score.version));
        batch.push_back(member);
        ++count;
        if (batch.size() >= std::size_t{3} * 500) flush(false);
    });
    flush(true);
    release.armed = false;
    const auto finished = script(redis, finishScript, finishSha, {lockKey, readyKey, token, id}, 2);
    if (finished.integer != 1) {
        Logger::line("ranks: the board was dropped while it was rebuilt; rebuilding it again");
        return rebuild(redis, dropFirst, players);
    }
    const double millis = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    char text[64];
    std::snprintf(text, sizeof text, "%.1f ms", millis);
    Logger::line("ranks: board rebuilt from the store in Redis: " + std::to_string(count) + " players in " +
                 text);
    if (players != nullptr) *players = count;
    return Rebuilt::done;
}

std::optional<std::size_t> RedisRankIndex::prepare() {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    try {
        auto redis = connection();
        while (!whole(*redis)) {
            std::size_t players = 0;
            if (rebuild(*redis, false, &players) == Rebuilt::done) return players;
            if (Clock::now() > deadline) {
                Logger::line("ranks: another server is still rebuilding the board; starting without it");
                return std::nullopt;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return static_cast<std::size_t>((*redis).command({"ZCARD", boardKey}).integer);
    } catch (const RedisConnection::Broken& error) {
        Logger::line(std::string("ranks: ") + error.what() + "; leaderboard answers 503 until Redis is back");
        available_ = false;
        return std::nullopt;
    }
}

std::size_t RedisRankIndex::reindex() {
    auto redis = connection();
    for (;;) {
        std::size_t players = 0;
        if (rebuild(*redis, true, &players) == Rebuilt::done) return players;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

void RedisRankIndex::watch() {
    watcher_ = std::thread([this] { watchLoop(); });
}

void RedisRankIndex::watchLoop() {
    std::unique_lock lock(watchMutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(500));
        if (stopping_) return;
        lock.unlock();
        try {
            auto redis = connection();
            const bool missed = missedWrite_.exchange(false);
            if (missed || !whole(*redis)) {
                if (missed) Logger::line("ranks: a save did not reach Redis; rebuilding the board");
                // Another server's rebuild may have read the store before the missed save: this
                // server rebuilds itself once the lock is free.
                if (rebuild(*redis, false, nullptr) == Rebuilt::busy && missed) missedWrite_ = true;
            }
            if (!available_.exchange(true)) Logger::line("ranks: Redis is reachable again");
        } catch (const std::exception& error) {
            if (available_.exchange(false)) Logger::line(std::string("ranks: ") + error.what());
            // A rebuild cut short by a failure is done again once Redis answers.
        }
        lock.lock();
    }
}

std::vector<long long> RedisRankIndex::put(const std::vector<const Storage::Score*>& scores) {
    // Triples per script call: a call holds Redis for its whole run, so a long queue is split.
    constexpr std::size_t perCall = 128;
    try {
        auto redis = connection();
        std::vector<std::vector<std::string>> calls;
        for (std::size_t first = 0; first < scores.size(); first += perCall) {
            std::vector<std::string> words{"EVALSHA", putSha, "3", boardKey, playersKey, readyKey};
            for (std::size_t i = first; i < std::min(scores.size(), first + perCall); ++i) {
                const auto& score = *scores[i];
                words.push_back(std::to_string(score.playerId));
                words.push_back(std::to_string(score.version));
                words.push_back(BoardMember::encode(
                    {score.playerId, score.xu, score.reachedSeq, score.name, score.city, score.country}));
            }
            calls.push_back(std::move(words));
        }
        auto replies = (*redis).pipeline(calls);
        const auto unknownScript = [](const Reply& reply) {
            return reply.type == Reply::Type::error && reply.text.rfind("NOSCRIPT", 0) == 0;
        };
        if (std::any_of(replies.begin(), replies.end(), unknownScript)) {
            // A Redis restarted since the script was last sent; sending a put again is harmless, as
            // the version check keeps the entry already there.
            (*redis).command({"SCRIPT", "LOAD", putScript});
            replies = (*redis).pipeline(calls);
        }
        std::vector<long long> ranks;
        ranks.reserve(scores.size());
        for (const auto& reply : replies) {
            if (reply.type != Reply::Type::array) throw RedisConnection::Broken("redis: " + reply.text);
            for (const auto& rank : reply.elements) ranks.push_back(rank.integer);
        }
        if (ranks.size() != scores.size())
            throw RedisConnection::Broken("redis: a put answered too few ranks");
        return ranks;
    } catch (const RedisConnection::Broken&) {
        // The saves are in the store but perhaps not in Redis: once Redis answers, the board is rebuilt.
        missedWrite_ = true;
        wake_.notify_all();
        throw;
    }
}

std::uint64_t RedisRankIndex::record(const Storage::Score& score) {
    try {
        const auto rank = put({&score}).front();
        if (rank < 0) throw notWhole();
        return static_cast<std::uint64_t>(rank) + 1;
    } catch (const RedisConnection::Broken& error) {
        throw Storage::Unavailable(error.what());
    }
}

void RedisRankIndex::recordThen(const Storage::Score& score, Recorded done) {
    const std::lock_guard lock(recordMutex_);
    recordQueue_.push_back(Queued{score, std::move(done)});
}

void RedisRankIndex::recordQueued() {
    std::deque<Queued> batch;
    {
        const std::lock_guard lock(recordMutex_);
        batch.swap(recordQueue_);
    }
    if (batch.empty()) return;
    std::vector<const Storage::Score*> scores;
    scores.reserve(batch.size());
    for (const auto& queued : batch) scores.push_back(&queued.score);
    std::vector<long long> ranks;
    try {
        ranks = put(scores);
    } catch (const RedisConnection::Broken&) {
        // Every save of the batch is answered as unavailable; the watcher rebuilds the board.
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        std::optional<std::uint64_t> rank;
        if (i < ranks.size() && ranks[i] >= 0) rank = static_cast<std::uint64_t>(ranks[i]) + 1;
        try {
            batch[i].done(rank);
        } catch (const std::exception& error) {
            Logger::line(std::string("after recording: ") + error.what());
        }
    }
}

std::vector<Ranking::Entry> RedisRankIndex::entries(const Reply& members, std::uint64_t firstRank) const {
    std::vector<Entry> out;
    out.reserve(members.elements.size());
    for (const auto& member : members.elements) {
        auto item = BoardMember::decode(member.text);
        if (!item) throw std::runtime_error("redis: a member of " + boardKey + " is not a board entry");
        out.push_back(Entry{firstRank + out.size(), std::move(*item)});
    }
    return out;
}

std::vector<Ranking::Entry> RedisRankIndex::top(std::size_t count) const {
    try {
        auto redis = connection();
        const auto members =
            script(*redis, topScript, topSha, {boardKey, readyKey, std::to_string(count)}, 2);
        if (members.type != Reply::Type::array) throw notWhole();
        return entries(members, 1);
    } catch (const RedisConnection::Broken& error) {
        throw Storage::Unavailable(error.what());
    }
}

std::optional<std::vector<Ranking::Entry>> RedisRankIndex::aroundMe(std::int64_t userId,
                                                                    std::size_t count) const {
    try {
        auto redis = connection();
        const auto reply =
            script(*redis, aroundScript, aroundSha,
                   {boardKey, playersKey, readyKey, std::to_string(userId), std::to_string(count)}, 3);
        if (reply.type != Reply::Type::array) throw notWhole();
        if (reply.elements.size() != 2) return std::nullopt;
        return entries(reply.elements[1], static_cast<std::uint64_t>(reply.elements[0].integer) + 1);
    } catch (const RedisConnection::Broken& error) {
        throw Storage::Unavailable(error.what());
    }
}
