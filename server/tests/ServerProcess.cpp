#include "ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace {

std::vector<char*> argv(const std::vector<std::string>& args) {
    std::vector<char*> out;
    out.push_back(const_cast<char*>(CASCADE_SERVER_BINARY));
    for (const auto& arg : args) out.push_back(const_cast<char*>(arg.c_str()));
    out.push_back(nullptr);
    return out;
}

int exitCode(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

}  // namespace

void ServerProcess::spawn(std::vector<std::string>& args, int logFd, std::uint64_t fileSizeLimit) {
    args.insert(args.begin(), {"run", "--port", "0"});
    auto arguments = argv(args);
    pid_ = fork();
    if (pid_ == 0) {
        const int fd = logFd >= 0 ? logFd : open(logFile_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        dup2(fd, STDERR_FILENO);
        dup2(fd, STDOUT_FILENO);
        if (fileSizeLimit > 0) {
            // A write past the limit then fails with EFBIG instead of killing the process.
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{fileSizeLimit, fileSizeLimit};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        execv(arguments[0], arguments.data());
        _exit(127);
    }
}

unsigned short ServerProcess::listeningPort(const std::string& text) {
    // "listening on http://127.0.0.1:PORT (started in ...)"
    const auto line = text.find("listening on ");
    const auto end = line == std::string::npos ? line : text.find(" (", line);
    if (end == std::string::npos) return 0;
    const auto colon = text.rfind(':', end);
    return static_cast<unsigned short>(std::stoi(text.substr(colon + 1, end - colon - 1)));
}

ServerProcess::ServerProcess(std::vector<std::string> args, std::string logFile, std::uint64_t fileSizeLimit)
    : logFile_(std::move(logFile)) {
    const std::size_t logStart = std::filesystem::exists(logFile_) ? std::filesystem::file_size(logFile_) : 0;
    spawn(args, -1, fileSizeLimit);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        // Only lines written since this start count: the log file may hold an earlier run.
        const std::string text = log();
        port_ = listeningPort(text.size() > logStart ? text.substr(logStart) : std::string());
        if (port_ != 0) return;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("cascade-server exited at start:\n" + text);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop(SIGKILL);
    throw std::runtime_error("cascade-server did not start:\n" + log());
}

ServerProcess::ServerProcess(std::vector<std::string> args) {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    spawn(args, fds[1], 0);
    close(fds[1]);
    logPipe_ = fds[0];
    char buffer[256];
    while (port_ == 0) {
        const ssize_t got = read(logPipe_, buffer, sizeof buffer);
        if (got <= 0) {
            stop(SIGKILL);
            throw std::runtime_error("cascade-server exited at start:\n" + pipeText_);
        }
        pipeText_.append(buffer, static_cast<std::size_t>(got));
        port_ = listeningPort(pipeText_);
    }
}

void ServerProcess::readLogFromNowOn() {
    pipeReader_ = std::thread([this] {
        char buffer[4096];
        ssize_t got = 0;
        while ((got = read(logPipe_, buffer, sizeof buffer)) > 0) {
            const std::lock_guard lock(pipeMutex_);
            pipeText_.append(buffer, static_cast<std::size_t>(got));
        }
    });
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (pipeReader_.joinable()) pipeReader_.join();
    if (logPipe_ >= 0) close(logPipe_);
}

int ServerProcess::stop(int signal) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (pipeReader_.joinable()) pipeReader_.join();
    return exitCode(status);
}

std::string ServerProcess::log() const {
    if (logPipe_ >= 0) {
        const std::lock_guard lock(pipeMutex_);
        return pipeText_;
    }
    std::ifstream in(logFile_);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

int ServerProcess::command(const std::vector<std::string>& args, std::string* output) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    auto arguments = argv(args);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDOUT_FILENO);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDERR_FILENO);
        execv(arguments[0], arguments.data());
        _exit(127);
    }
    close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    ssize_t got = 0;
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (output != nullptr) *output = text;
    return exitCode(status);
}
