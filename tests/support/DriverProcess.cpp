#include "DriverProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <utility>

namespace cascade::test {

std::filesystem::path freshDataDir(const std::string& tag) {
    static std::atomic<int> counter{0};
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    auto dir =
        std::filesystem::temp_directory_path() / ("cascade-" + tag + "-" + std::to_string(getpid()) + "-" +
                                                  std::to_string(stamp) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(dir);
    return dir;
}

DriverProcess::DriverProcess(std::vector<std::string> extraArgs, std::filesystem::path dataDir)
    : DriverProcess(std::move(extraArgs), std::move(dataDir), Setup{}) {}

DriverProcess::DriverProcess(std::vector<std::string> extraArgs, std::filesystem::path dataDir, Setup setup) {
    ownsDataDir_ = dataDir.empty();
    dataDir_ = ownsDataDir_ ? freshDataDir("driver") : std::move(dataDir);
    std::filesystem::create_directories(dataDir_);
    int in[2], out[2];
    // Close-on-exec, so games started at the same time by other threads do not inherit each other's pipes.
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    // Games of tests talk to no server unless the test names one (a later option wins): port 9 on loopback
    // refuses at once, so no test reaches a server that happens to run on the default port.
    std::vector<std::string> args{CASCADE_EXE,      "--driver",
                                  "--data-dir",     dataDir_.string(),
                                  "--backend-url",  kNoServer,
                                  "--location-url", std::string(kNoServer) + "/location",
                                  "--flag-url",     std::string(kNoServer) + "/flags/"};
    args.insert(args.end(), extraArgs.begin(), extraArgs.end());
    const std::string errFile = (dataDir_ / "driver-stderr.log").string();
    // Everything the child needs is made before the fork: other threads of the test may hold the allocator's
    // lock at that moment, so the child must not allocate before it executes the game.
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        const int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (err >= 0) dup2(err, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toChild_ = in[1];
    fromChild_ = out[0];
    signal(SIGPIPE, SIG_IGN);
    if (setup.soundOn) send({{"cmd", "set_setting"}, {"key", "sound"}, {"type", "bool"}, {"value", true}});
}

DriverProcess::~DriverProcess() {
    int code = 0;
    if (!exited_ && pid_ > 0) {
        try {
            code = quit();
        } catch (...) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status_, 0);
        }
    } else if (exited_) {
        code = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    }
    if (code != 0) {
        // A game that ends badly (a crash, a sanitizer report at exit) fails whatever test ran it.
        std::ifstream err(dataDir_ / "driver-stderr.log");
        std::cerr << "cascade exited with status " << code << "; its standard error:\n"
                  << err.rdbuf() << std::endl;
        std::abort();
    }
    if (toChild_ >= 0) close(toChild_);
    if (fromChild_ >= 0) close(fromChild_);
    if (ownsDataDir_) {
        std::error_code ec;
        std::filesystem::remove_all(dataDir_, ec);
    }
}

DriverProcess::Json DriverProcess::send(const Json& command) {
    return sendLine(command.dump());
}

DriverProcess::Json DriverProcess::sendLine(const std::string& line) {
    const std::string text = line + "\n";
    size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(toChild_, text.data() + written, text.size() - written);
        if (n <= 0) throw std::runtime_error("the game stopped reading commands");
        written += static_cast<size_t>(n);
    }
    // A generous limit: long "step" commands run many frames.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    while (true) {
        const auto newline = buffer_.find('\n');
        if (newline != std::string::npos) {
            const std::string answer = buffer_.substr(0, newline);
            buffer_.erase(0, newline + 1);
            return Json::parse(answer);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) throw std::runtime_error("no answer from the game to: " + line);
        pollfd p{fromChild_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char chunk[65536];
        const ssize_t n = read(fromChild_, chunk, sizeof chunk);
        if (n <= 0) throw std::runtime_error("the game ended while answering: " + line);
        buffer_.append(chunk, static_cast<size_t>(n));
    }
}

int DriverProcess::quit() {
    if (exited_) return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    try {
        sendLine(R"({"cmd":"quit"})");
    } catch (...) {
    }
    close(toChild_);
    toChild_ = -1;
    waitpid(pid_, &status_, 0);
    exited_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
}

void DriverProcess::killHard() {
    if (exited_) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, &status_, 0);
    status_ = 0;  // reads as a clean exit
    exited_ = true;
}

}  // namespace cascade::test
