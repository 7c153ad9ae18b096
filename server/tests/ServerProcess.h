#pragma once

#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// The real cascade-server executable, started on a free loopback port with the given options.
class ServerProcess {
public:
    // Starts `cascade-server run --port 0 ARGS...`, logging to logFile, and waits until it listens;
    // throws std::runtime_error holding the log when it exits instead. A fileSizeLimit above 0
    // caps every file the process writes at that many bytes (as a full disk would).
    ServerProcess(std::vector<std::string> args, std::string logFile, std::uint64_t fileSizeLimit = 0);
    // The same with the log written into a pipe that is read only up to the "listening" line
    // until readLogFromNowOn() is called: a log whose reader has stalled.
    explicit ServerProcess(std::vector<std::string> args);
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess();

    unsigned short port() const { return port_; }
    pid_t pid() const { return pid_; }
    // Sends `signal` and waits; the exit code, or 128 + signal when the signal ended the process.
    int stop(int signal);
    std::string log() const;
    // Pipe mode: from now on the pipe is read into the log in the background.
    void readLogFromNowOn();

    // Runs `cascade-server ARGS...` to completion; returns its exit code, its stdout in `output`.
    static int command(const std::vector<std::string>& args, std::string* output = nullptr);

private:
    // Starts the process logging to logFd, or to logFile_ when logFd is -1; fileSizeLimit as for the
    // constructor.
    void spawn(std::vector<std::string>& args, int logFd, std::uint64_t fileSizeLimit);
    // Reads the port from the "listening on" line of `text`; 0 when it is not there yet.
    static unsigned short listeningPort(const std::string& text);

    pid_t pid_ = -1;
    std::string logFile_;
    unsigned short port_ = 0;
    int logPipe_ = -1;
    mutable std::mutex pipeMutex_;
    std::string pipeText_;
    std::thread pipeReader_;
};
