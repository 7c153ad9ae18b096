#pragma once
// Timestamped log lines to standard error, whole lines even from many threads; never a password or a token.

#include <cstddef>
#include <string>
#include <string_view>

// Log lines to standard error, each with a UTC timestamp, written whole even from many threads.
// A caller only stamps its line and queues it; one writer thread writes and flushes. When the
// queue is full (standard error is slower than the requests) the line is dropped and counted,
// and the writer reports the count once it catches up: logging never holds up a request. Lines
// still queued at exit are written before the process ends.
// Never pass a password or a token here.
class Logger {
public:
    // Lines queued and not yet written beyond which new lines are dropped.
    static constexpr std::size_t queueLimit = 8192;

    static void line(std::string_view text);
    // Client-supplied text made safe for one log line: control and non-ASCII bytes escaped, cut short.
    static std::string printable(std::string_view text, std::size_t limit = 200);
};
