#pragma once
// Parsing of cascade-server's command line into a subcommand, its arguments and the settings.

#include <optional>
#include <string>
#include <vector>

#include "ServerConfig.h"

// The parsed command line: a subcommand (run when none is given), its positional arguments and
// the settings, the config file's first and the options' on top.
class CommandLine {
public:
    std::string command = "run";
    std::vector<std::string> arguments;
    ServerConfig config;
    // set-version values given on the command line.
    ServerConfig::VersionUpdate version;
    bool help = false;

    // Throws std::invalid_argument with a message for the user.
    static CommandLine parse(int argc, const char* const* argv);
    static const char* usage();
};
