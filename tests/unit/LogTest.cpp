/*
 * Tests the log from three sides: how a message is escaped, which messages reach the terminal and
 * the file, and where text written straight to standard error ends up. The log is shared by the
 * whole process, so each test empties the list of recent lines with takeRecent when it needs a
 * known start. A test also puts back what it redirected, be it the echo, the stream buffer or the
 * descriptor, before its final checks.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Log.h"

using namespace cascade;

TEST(LogTest, ControlCharactersAndBytesThatAreNotUtf8AreWrittenEscaped) {
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        {"plain text, \"quoted\" and C:\\path", "plain text, \"quoted\" and C:\\path"},
        {"1.0\nError: forged", "1.0\\nError: forged"},
        {"tab\there\r", "tab\\there\\r"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"del\x7f", "del\\x7f"},
        {"C1 \xc2\x9b"
         "2J",
         "C1 \\u009b2J"},
        {"raw \x9b\xff\xc3", "raw \\x9b\\xff\\xc3"},
        {"overlong \xc0\xaf and surrogate \xed\xa0\x80", "overlong \\xc0\\xaf and surrogate \\xed\\xa0\\x80"},
        {"K\xc3\xb6nig \xe2\x99\xa0 \xf0\x9f\x83\x8f", "K\xc3\xb6nig \xe2\x99\xa0 \xf0\x9f\x83\x8f"},
    };
    for (const Case& c : cases) EXPECT_EQ(Log::escaped(c.in), c.out);

    // The echo is off only while the warning is stored, and it is on again before the ASSERT,
    // which could leave the test early.
    Log::setEchoToStderr(false);
    Log::takeRecent();
    Log::warning("stored \"1.0\nError: forged\"");
    const auto lines = Log::takeRecent();
    Log::setEchoToStderr(true);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "Warning: stored \"1.0\\nError: forged\"");
}

namespace {

std::string readAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST(LogTest, TheTerminalShowsWarningsAndErrorsAndTheFileKeepsEverything) {
    const auto dir = std::filesystem::temp_directory_path() / ("cascade-log-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::stringstream terminal;
    // The saved buffer must go back before terminal is destroyed, or std::cerr would keep a
    // dangling pointer.
    std::streambuf* const saved = std::cerr.rdbuf(terminal.rdbuf());
    Log::openFile(dir);
    Log::setTerminalLevel(Log::Level::warning);
    Log::info("Clicked: PileDraw drag: 0 last: null");
    Log::warning("Audio: no output device, sound is silent");
    Log::error("Card not found!");
    // Copied before the stream is reset, so that verbose holds just what follows the change of
    // level.
    const std::string quiet = terminal.str();
    terminal.str("");
    Log::setTerminalLevel(Log::Level::info);
    Log::info("Button 0 Down!");
    const std::string verbose = terminal.str();
    Log::setTerminalLevel(Log::Level::warning);
    Log::closeFile();
    std::cerr.rdbuf(saved);
    Log::takeRecent();

    EXPECT_EQ(quiet, "Warning: Audio: no output device, sound is silent\nError: Card not found!\n");
    EXPECT_EQ(verbose, "Button 0 Down!\n");
    EXPECT_EQ(readAll(dir / "cascade.log"),
              "Clicked: PileDraw drag: 0 last: null\nWarning: Audio: no output device, sound is silent\n"
              "Error: Card not found!\nButton 0 Down!\n");
    std::filesystem::remove_all(dir);
}

TEST(LogTest, WhatALibraryPrintsOnStandardErrorGoesToTheLogNotTheTerminal) {
    // Standard error itself goes to a file here, standing for the terminal.
    const auto terminal =
        std::filesystem::temp_directory_path() / ("cascade-stderr-" + std::to_string(::getpid()));
    // Flushed first, so that text already buffered goes to the real standard error and not into
    // the file.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    std::FILE* file = std::fopen(terminal.c_str(), "w");
    ASSERT_NE(file, nullptr);
    ::dup2(::fileno(file), STDERR_FILENO);
    Log::takeRecent();
    Log::divertStandardError([] {
        std::fprintf(stderr, "ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default\n");
        // Written past stdio, straight to the descriptor. Its last piece has no newline, yet it
        // must arrive as a line of its own.
        const char raw[] = "ALSA lib conf.c:5703: Evaluate error\n\x1b[2J";
        EXPECT_EQ(::write(STDERR_FILENO, raw, sizeof raw - 1), static_cast<ssize_t>(sizeof raw - 1));
    });
    // Shows that the diversion has ended: this line lands in the file again and not in the log.
    std::fprintf(stderr, "after\n");
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    std::fclose(file);

    EXPECT_EQ(Log::takeRecent(),
              (std::vector<std::string>{"ALSA lib pcm.c:2666:(snd_pcm_open_noupdate) Unknown PCM default",
                                        "ALSA lib conf.c:5703: Evaluate error", "\\x1b[2J"}));
    EXPECT_EQ(readAll(terminal), "after\n");
    std::filesystem::remove(terminal);
}
