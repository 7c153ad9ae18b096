// Kills a writer of the settings store with SIGKILL at random moments while it saves generation after
// generation, and checks after every kill that the store holds one whole generation: the last one the
// writer reported or the one it was saving, never a mix (its keys and its rows), never a file that has to be
// set aside.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

#include "CrashGeneration.h"
#include "platform/Settings.h"

extern char** environ;

using namespace cascade;
namespace fs = std::filesystem;

namespace {

constexpr int kKills = 200;
// Every tenth run is killed without waiting for a first save, so some kills land in start-up and recovery.
constexpr int kEarlyKillEvery = 10;
constexpr int kMaxEarlyDelayUs = 5000;
constexpr int kMaxDelayUs = 10000;
constexpr int kFirstSaveTimeoutMs = 10000;

struct Writer {
    pid_t pid = -1;
    int output = -1;
};

Writer startWriter(const fs::path& store) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addclose(&actions, fds[1]);
    std::string program = CASCADE_SETTINGS_CRASH_WRITER;
    std::string storeArg = store.string();
    char* argv[] = {program.data(), storeArg.data(), nullptr};
    Writer writer;
    if (posix_spawn(&writer.pid, program.c_str(), &actions, nullptr, argv, environ) != 0) writer.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    writer.output = fds[0];
    return writer;
}

// Reads what the writer printed into text; with a timeout, stops at the first complete line or the timeout,
// without one, reads to the end.
void readReports(int fd, std::string& text, int timeoutMs = -1) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    while (timeoutMs < 0 || text.find('\n') == std::string::npos) {
        int wait = -1;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return;
            wait = static_cast<int>(left.count());
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, wait) <= 0) return;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        text.append(buffer, static_cast<size_t>(n));
    }
}

// The last generation in the writer's report lines; nullopt when it reported none.
std::optional<int64_t> lastReported(const std::string& text) {
    const size_t end = text.rfind('\n');
    if (end == std::string::npos) return std::nullopt;
    const size_t start = text.rfind('\n', end - 1);
    return std::stoll(text.substr(start == std::string::npos ? 0 : start + 1, end));
}

std::string describe(const Settings::Value& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::string>)
                return "\"" + v.substr(0, 40) +
                       (v.size() > 40 ? "...\" (" + std::to_string(v.size()) + " bytes)" : "\"");
            else
                return std::to_string(v);
        },
        value);
}

// Empty when the store holds exactly the expected content; otherwise the first difference.
std::string difference(const Settings& store, const std::map<std::string, Settings::Value>& expected) {
    std::map<std::string, Settings::Value> actual;
    for (const auto& entry : store.entries()) actual[entry.key] = entry.value;
    for (const auto& [key, value] : expected) {
        const auto it = actual.find(key);
        if (it == actual.end()) return "missing " + key;
        if (it->second != value)
            return key + " holds " + describe(it->second) + ", expected " + describe(value);
    }
    for (const auto& [key, value] : actual)
        if (!expected.count(key)) return "unexpected " + key + " = " + describe(value);
    return {};
}

bool anythingSetAside(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().find(".broken-") != std::string::npos) return true;
    return false;
}

TEST(SettingsCrash, EveryKillLeavesOneWholeGeneration) {
    std::string pattern = (fs::temp_directory_path() / "cascade-settings-crash-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path dir = pattern;
    const fs::path store = dir / "settings.db";

    const char* seedText = std::getenv("CASCADE_CRASH_SEED");
    const unsigned seed = seedText ? static_cast<unsigned>(std::stoul(seedText)) : std::random_device{}();
    std::cout << "seed " << seed << " (rerun with CASCADE_CRASH_SEED=" << seed << ")\n";
    std::mt19937 random(seed);

    int64_t previous = 0;
    int committedButUnreported = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill) + ", seed " + std::to_string(seed));
        Writer writer = startWriter(store);
        ASSERT_GT(writer.pid, 0) << "cannot start " << CASCADE_SETTINGS_CRASH_WRITER;
        std::string reports;
        if (kill % kEarlyKillEvery == 0) {
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, kMaxEarlyDelayUs)(random)));
        } else {
            readReports(writer.output, reports, kFirstSaveTimeoutMs);
            ASSERT_NE(reports.find('\n'), std::string::npos) << "the writer saved nothing";
            std::this_thread::sleep_for(
                std::chrono::microseconds(std::uniform_int_distribution<int>(0, kMaxDelayUs)(random)));
        }
        ::kill(writer.pid, SIGKILL);
        int status = 0;
        waitpid(writer.pid, &status, 0);
        readReports(writer.output, reports);
        close(writer.output);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer ended by itself with status " << status;

        Settings reader;
        ASSERT_TRUE(reader.open(store));
        ASSERT_FALSE(anythingSetAside(dir)) << "the store was found broken";
        const int64_t generation = reader.getLong("generation");
        const std::string diff = difference(reader, crash::expectedGeneration(generation));
        ASSERT_EQ(diff, "") << "generation " << generation << " is mixed";
        // The rows came with their generations' keys: one per generation, none half written.
        const std::vector<Settings::Row>& rows = reader.rows(crash::kRows);
        ASSERT_EQ(rows.size(), static_cast<size_t>(generation)) << "rows of generation " << generation;
        for (size_t i = 0; i < rows.size(); ++i)
            ASSERT_EQ(rows[i], crash::expectedRow(static_cast<int64_t>(i) + 1)) << "row " << i;

        // A saved generation stays saved; the one being saved may or may not have been committed.
        const int64_t lower = lastReported(reports).value_or(previous);
        ASSERT_TRUE(generation == lower || generation == lower + 1)
            << "store holds generation " << generation << ", the writer had reported " << lower;
        if (generation == lower + 1 && lastReported(reports)) ++committedButUnreported;
        ASSERT_GE(generation, previous);
        previous = generation;
    }
    // A kill during the sync of a commit still finds the commit written: that is the usual case of these.
    std::cout << kKills << " kills, " << previous << " generations saved, " << committedButUnreported
              << " kills after a commit was written and before it was reported\n";
    std::error_code ec;
    fs::remove_all(dir, ec);
}

}  // namespace
