/*
 * Turns each message into one escaped line and sends it to standard error, the log file and a
 * bounded list of recent lines. These outputs and their settings share one State behind one mutex,
 * so lines from different threads do not mix. divertStandardError feeds text that other code
 * writes to standard error into the same path.
 */
#include "platform/Log.h"

#include <unistd.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <mutex>

namespace cascade::Log {
namespace {

constexpr size_t kMaxRecent = 10000;

struct State {
    std::mutex mutex;
    std::ofstream file;
    bool echo = true;
    Level terminalLevel = Level::warning;
    std::deque<std::string> recent;
};

// Made on first use, so logging works even from the initialisers of other static objects.
State& state() {
    static State s;
    return s;
}

void write(Level level, std::string_view prefix, std::string_view line) {
    State& s = state();
    std::string text;
    text.reserve(prefix.size() + line.size());
    // Only the message is escaped, not the prefix, and this happens before the lock to keep the
    // locked part short.
    text.append(prefix).append(escaped(line));
    std::lock_guard lock(s.mutex);
    // The level limits the terminal only; the file and the recent list get every line.
    if (s.echo && level >= s.terminalLevel) std::cerr << text << '\n';
    // Flushed after each line, so the lines before a crash are already handed to the system.
    if (s.file.is_open()) s.file << text << '\n' << std::flush;
    s.recent.push_back(std::move(text));
    if (s.recent.size() > kMaxRecent) s.recent.pop_front();
}

// The length of the well-formed UTF-8 sequence at the start of text (no overlong forms, no surrogates, at
// most U+10FFFF), or 0.
size_t utf8Length(std::string_view text) {
    // The text must not be empty, since byte 0 is read unchecked.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    size_t length;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F a
        // surrogate: ED A0 80 is refused here.
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (size_t i = 2; i < length; ++i)
        if ((byte(i) & 0xC0) != 0x80) return 0;
    return length;
}

void appendHex(std::string& out, const char* prefix, unsigned value, int digits) {
    static const char* const hex = "0123456789abcdef";
    out += prefix;
    // Takes four bits at a time from the highest digit down: 0x1b with two digits gives "1b".
    for (int d = digits - 1; d >= 0; --d) out += hex[(value >> (4 * d)) & 0xf];
}

}  // namespace

std::string escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        const size_t length = utf8Length(text.substr(i));
        if (length == 0) {
            // Only the bad byte is escaped; the next one is tried as a new start.
            appendHex(out, "\\x", c, 2);
            ++i;
            continue;
        }
        // Line breaks are escaped so that one message stays one line.
        if (c == '\t' || c == '\n' || c == '\r') {
            out += c == '\t' ? "\\t" : c == '\n' ? "\\n" : "\\r";
        } else if (c < 0x20 || c == 0x7f) {
            appendHex(out, "\\x", c, 2);
        } else if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            appendHex(out, "\\u00", static_cast<unsigned char>(text[i + 1]),
                      2);  // C1 controls, U+0080..U+009F
        } else {
            out.append(text.substr(i, length));
        }
        i += length;
    }
    return out;
}

void openFile(const std::filesystem::path& dataDir) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    // Closed first, because open fails on a stream that already has a file. If the new file cannot
    // be opened, write skips it and the other outputs go on.
    s.file.close();
    s.file.open(dataDir / "cascade.log", std::ios::app);
}

void closeFile() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.file.close();
}

void setEchoToStderr(bool echo) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.echo = echo;
}

void setTerminalLevel(Level level) {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.terminalLevel = level;
}

void info(std::string_view line) {
    write(Level::info, "", line);
}
void warning(std::string_view line) {
    write(Level::warning, "Warning: ", line);
}
void error(std::string_view line) {
    write(Level::error, "Error: ", line);
}

// Points descriptor 2 at a temporary file while work runs, then restores it and logs what was
// caught, line by line at info level. This catches output from C libraries too, and from other
// threads, as the descriptor belongs to the whole process.
void divertStandardError(const std::function<void()>& work) {
    // Text still buffered from before must go out first, or it would land in the capture.
    std::cerr.flush();
    std::fflush(stderr);
    std::FILE* capture = std::tmpfile();
    const int saved = capture ? ::dup(STDERR_FILENO) : -1;
    if (saved < 0 || ::dup2(::fileno(capture), STDERR_FILENO) < 0) {
        // Without a capture work still runs, with standard error left as it is.
        if (saved >= 0) ::close(saved);
        if (capture) std::fclose(capture);
        work();
        return;
    }
    work();
    std::cerr.flush();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The duplicate descriptor shares its file position with capture, which now stands at the end
    // of the output.
    std::rewind(capture);
    std::string line;
    for (int c; (c = std::fgetc(capture)) != EOF;) {
        if (c != '\n') {
            line.push_back(static_cast<char>(c));
            continue;
        }
        // Logged only after the descriptor is restored, so an echoed line reaches the real
        // standard error; empty lines are dropped.
        if (!line.empty()) info(line);
        line.clear();
    }
    // The last line may lack a newline.
    if (!line.empty()) info(line);
    std::fclose(capture);
}

std::vector<std::string> takeRecent() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out(std::make_move_iterator(s.recent.begin()),
                                 std::make_move_iterator(s.recent.end()));
    // Moving leaves the emptied strings in the deque, so they are removed here and each line is
    // handed out once.
    s.recent.clear();
    return out;
}

}  // namespace cascade::Log
