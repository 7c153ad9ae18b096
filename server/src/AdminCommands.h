#pragma once
// The subcommands of cascade-server: serve, initialise the database, lock and unlock players, set the version
// data, show counts.

#include "CommandLine.h"

// The subcommands of cascade-server. Each returns the process exit code.
class AdminCommands {
public:
    static int execute(const CommandLine& line);

private:
    static int run(const ServerConfig& config);
    static int init(const ServerConfig& config);
    static int lock(const CommandLine& line, bool locked);
    static int setVersion(const CommandLine& line);
    static int counts(const ServerConfig& config);
    static int reindex(const ServerConfig& config);
};
