#include "platform/Log.h"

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
    std::deque<std::string> recent;
};

State& state() {
    static State s;
    return s;
}

void write(std::string_view prefix, std::string_view line) {
    State& s = state();
    std::string text;
    text.reserve(prefix.size() + line.size());
    text.append(prefix).append(line);
    std::lock_guard lock(s.mutex);
    if (s.echo) std::cerr << text << '\n';
    if (s.file.is_open()) s.file << text << '\n' << std::flush;
    s.recent.push_back(std::move(text));
    if (s.recent.size() > kMaxRecent) s.recent.pop_front();
}

}  // namespace

void openFile(const std::filesystem::path& dataDir) {
    State& s = state();
    std::lock_guard lock(s.mutex);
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

void info(std::string_view line) {
    write("", line);
}
void warning(std::string_view line) {
    write("Warning: ", line);
}
void error(std::string_view line) {
    write("Error: ", line);
}

std::vector<std::string> takeRecent() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<std::string> out(std::make_move_iterator(s.recent.begin()),
                                 std::make_move_iterator(s.recent.end()));
    s.recent.clear();
    return out;
}

}  // namespace cascade::Log
