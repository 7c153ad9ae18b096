#pragma once
// The device log: plain text lines to standard error and to a log file in the data folder.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace cascade::Log {

// Starts writing to dataDir/cascade.log as well as standard error (appends).
void openFile(const std::filesystem::path& dataDir);
void closeFile();
// Silences standard error (the driver keeps stdout/stderr for its protocol and the file still gets lines).
void setEchoToStderr(bool echo);

void info(std::string_view line);
void warning(std::string_view line);
void error(std::string_view line);

// Lines written since the previous call (the driver reports them); at most the newest 10000 are kept.
std::vector<std::string> takeRecent();

}  // namespace cascade::Log
