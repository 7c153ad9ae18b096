// Timestamped log lines to standard error, whole lines even from many threads; never a password or a token.

#include "Logger.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

namespace {

std::string stamped(std::string_view text) {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char stamp[40];
    const std::size_t length = std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(stamp + length, sizeof stamp - length, ".%03dZ ", static_cast<int>(millis));
    std::string out;
    out.reserve(std::char_traits<char>::length(stamp) + text.size() + 1);
    out.append(stamp).append(text).push_back('\n');
    return out;
}

// The queue and its writer thread. Built on first use; its destructor (at exit) writes what is
// still queued.
class Writer {
public:
    static constexpr std::chrono::milliseconds gatherTime{5};

    // Only this thread writes to standard error, so it may buffer a whole batch per write.
    Writer() : thread_([this] { run(); }) { std::setvbuf(stderr, nullptr, _IOFBF, 1 << 16); }
    ~Writer() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }

    // Only the first line into an empty queue wakes the writer; the lines after it are taken
    // with it in one batch.
    void push(std::string line) {
        bool first = false;
        {
            const std::lock_guard lock(mutex_);
            if (queue_.size() >= Logger::queueLimit) {
                dropped_.fetch_add(1, std::memory_order_relaxed);
                return;
            }
            first = queue_.empty();
            queue_.push_back(std::move(line));
        }
        if (first) wake_.notify_one();
    }

private:
    void run() {
        std::uint64_t reported = 0;
        std::deque<std::string> batch;
        for (;;) {
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (queue_.empty()) return;
                // A busy server logs a line per request: waking once per few milliseconds
                // instead of once per line keeps the writer off the requests' cores.
                if (!stopping_) {
                    lock.unlock();
                    std::this_thread::sleep_for(gatherTime);
                    lock.lock();
                }
                batch.swap(queue_);
            }
            for (const auto& line : batch) std::fwrite(line.data(), 1, line.size(), stderr);
            const std::uint64_t lost = dropped_.load(std::memory_order_relaxed);
            if (lost != reported) {
                const auto note = stamped("log: " + std::to_string(lost - reported) +
                                          " lines dropped because the log fell behind (" +
                                          std::to_string(lost) + " in all)");
                std::fwrite(note.data(), 1, note.size(), stderr);
                reported = lost;
            }
            std::fflush(stderr);
            batch.clear();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::string> queue_;
    bool stopping_ = false;
    std::atomic<std::uint64_t> dropped_{0};
    std::thread thread_;
};

Writer& writer() {
    static Writer instance;
    return instance;
}

}  // namespace

void Logger::line(std::string_view text) {
    writer().push(stamped(text));
}

std::string Logger::printable(std::string_view text, std::size_t limit) {
    std::string out;
    for (const char c : text.substr(0, limit)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\' && byte != '"') {
            out += c;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            out += escaped;
        }
    }
    if (text.size() > limit) out += "...";
    return out;
}
