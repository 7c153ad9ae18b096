#pragma once
// The device log: plain text lines to standard error and to a log file in the data folder. Lines carry text
// from outside the app (command line, config file, stored values, server answers), so control characters and
// bytes that are not UTF-8 are written escaped: one call is always exactly one line, and nothing in it
// reaches the terminal as a command.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace cascade::Log {

// How much a line matters. The log file keeps every line; the terminal (standard error) shows the lines from
// its level up: warnings and errors unless asked for more.
enum class Level { info, warning, error };

// Starts writing to dataDir/cascade.log as well as standard error (appends).
void openFile(const std::filesystem::path& dataDir);
void closeFile();
// Silences standard error (the driver keeps stdout/stderr for its protocol and the file still gets lines).
void setEchoToStderr(bool echo);
// The least level that standard error shows (warning unless set).
void setTerminalLevel(Level level);

// Runs work with the process's standard error going to the log as info lines instead of the terminal: for a
// library that prints its own diagnostics there (the audio library lists every device it fails to find).
void divertStandardError(const std::function<void()>& work);

void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);

// The text with tab, newline and carriage return as \t, \n, \r, other control characters (C0, DEL, C1) as
// \xNN or \u00NN, and bytes that are not UTF-8 as \xNN.
std::string escaped(std::string_view text);

// Lines written since the previous call (the driver reports them); at most the newest 10000 are kept.
std::vector<std::string> takeRecent();

}  // namespace cascade::Log
