#include "ExternalServices.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

#include "PostgresConnection.h"
#include "RedisConnection.h"

namespace {

namespace fs = std::filesystem;

pid_t spawn(const std::vector<std::string>& args, const std::string& logFile) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd =
            open(logFile.empty() ? "/dev/null" : logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        // Its own process group: a Ctrl-C of the test run does not reach it before its cleanup.
        setpgid(0, 0);
        // Every path is absolute; the unprivileged user may not be allowed into the build folder.
        if (chdir("/") != 0) _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

std::string makeFolder(const char* what) {
    std::string pattern = (fs::temp_directory_path() / (std::string("cascade-") + what + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// PostgreSQL's programs: on PATH, or in Debian's versioned folder.
std::string postgresProgram(const std::string& name) {
    if (runProgram({"sh", "-c", "command -v " + name}) == 0) return name;
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql")) {
        const auto path = entry.path() / "bin" / name;
        if (fs::exists(path)) return path.string();
    }
    throw std::runtime_error(name + " not found: install Debian's postgresql");
}

// The command as the unprivileged user when running as root.
std::vector<std::string> asServiceUser(std::vector<std::string> args) {
    if (geteuid() != 0) return args;
    args.insert(args.begin(), {"runuser", "-u", "nobody", "--"});
    return args;
}

void waitUntil(const std::function<bool()>& ready, const std::string& what) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error(what + " did not start");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

bool accepts(unsigned short port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

}  // namespace

unsigned short freePort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        throw std::runtime_error("bind failed");
    socklen_t size = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
    close(fd);
    return ntohs(address.sin_port);
}

int runProgram(const std::vector<std::string>& args) {
    const pid_t pid = spawn(args, "");
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

PostgresProcess::PostgresProcess() : folder_(makeFolder("postgres")) {
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (nobody == nullptr || chown(folder_.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("cannot hand " + folder_ + " to nobody");
    }
    // No fsync at initdb (it is thrown away afterwards); the server itself keeps its durable defaults.
    if (runProgram(asServiceUser({postgresProgram("initdb"), "-D", folder_ + "/data", "-A", "trust", "-U",
                                  "cascade", "-E", "UTF8", "--locale=C", "-N"})) != 0)
        throw std::runtime_error("initdb failed in " + folder_);
    port_ = freePort();
    start();
    createDatabase("cascade");
}

PostgresProcess::~PostgresProcess() {
    if (running_) {
        runProgram(asServiceUser(
            {postgresProgram("pg_ctl"), "-D", folder_ + "/data", "-m", "immediate", "-w", "stop"}));
    }
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string PostgresProcess::url(const std::string& database) const {
    return "postgresql://cascade:not-logged-secret@127.0.0.1:" + std::to_string(port_) + "/" + database;
}

void PostgresProcess::createDatabase(const std::string& name) const {
    PostgresConnection admin(url("postgres"));
    admin.exec("CREATE DATABASE \"" + name + "\"");
}

void PostgresProcess::start() {
    const std::string options = "-p " + std::to_string(port_) + " -k " + folder_ +
                                " -c listen_addresses=127.0.0.1 -c max_connections=60 -c shared_buffers=16MB";
    if (runProgram(asServiceUser({postgresProgram("pg_ctl"), "-D", folder_ + "/data", "-o", options, "-l",
                                  folder_ + "/server.log", "-w", "-t", "60", "start"})) != 0)
        throw std::runtime_error("pg_ctl start failed; see " + folder_ + "/server.log");
    running_ = true;
}

void PostgresProcess::stop() {
    runProgram(
        asServiceUser({postgresProgram("pg_ctl"), "-D", folder_ + "/data", "-m", "fast", "-w", "stop"}));
    running_ = false;
}

RedisProcess::RedisProcess() : folder_(makeFolder("redis")), port_(freePort()) {
    start();
}

RedisProcess::~RedisProcess() {
    stop();
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
}

std::string RedisProcess::url() const {
    return "redis://127.0.0.1:" + std::to_string(port_);
}

void RedisProcess::start() {
    pid_ = spawn({"redis-server", "--port", std::to_string(port_), "--bind", "127.0.0.1", "--save", "",
                  "--appendonly", "no", "--dir", folder_},
                 folder_ + "/redis.log");
    waitUntil([&] { return accepts(port_); }, "redis-server");
}

void RedisProcess::stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

void RedisProcess::flushAll() const {
    RedisConnection redis(url());
    redis.command({"FLUSHALL"});
}

HaproxyProcess::HaproxyProcess(const std::vector<unsigned short>& serverPorts) : port_(freePort()) {
    std::vector<std::string> args{"env", "CASCADE_LISTEN=127.0.0.1:" + std::to_string(port_)};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto server = serverPorts.at(i < serverPorts.size() ? i : 0);
        args.push_back("CASCADE_SERVER_" + std::to_string(i + 1) + "=127.0.0.1:" + std::to_string(server));
    }
    args.insert(args.end(), {"haproxy", "-db", "-f", CASCADE_HAPROXY_CONFIG});
    pid_ = spawn(args, "");
    waitUntil([&] { return accepts(port_); }, "haproxy");
}

HaproxyProcess::~HaproxyProcess() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
}
