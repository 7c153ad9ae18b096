#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// The real cascade-server executable, started on a free loopback port with the given options.
class ServerProcess {
public:
    // Starts `cascade-server run --port 0 ARGS...`, logging to logFile, and waits until it listens.
    ServerProcess(std::vector<std::string> args, std::string logFile);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    unsigned short port() const { return port_; }
    // Sends `signal` and waits; the exit code, or 128 + signal when the signal ended the process.
    int stop(int signal);
    std::string log() const;

    // Runs `cascade-server ARGS...` to completion; returns its exit code, its stdout in `output`.
    static int command(const std::vector<std::string>& args, std::string* output = nullptr);

private:
    pid_t pid_ = -1;
    std::string logFile_;
    unsigned short port_ = 0;
};
