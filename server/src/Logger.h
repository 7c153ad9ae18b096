#pragma once
// Timestamped log lines to standard error, whole lines even from many threads; never a password or a token.

#include <cstddef>
#include <string>
#include <string_view>

// Log lines to standard error, each with a UTC timestamp, written whole even from many threads.
// Never pass a password or a token here.
class Logger {
public:
    static void line(std::string_view text);
    // Client-supplied text made safe for one log line: control and non-ASCII bytes escaped, cut short.
    static std::string printable(std::string_view text, std::size_t limit = 200);
};
