#pragma once
// Real PostgreSQL, redis-server and HAProxy processes for the tests, each on a free loopback port.

#include <sys/types.h>

#include <string>
#include <vector>

// A PostgreSQL cluster of its own: initdb into a temporary folder, then the server on a free
// port. Run as `nobody` when the tests run as root (PostgreSQL refuses to run as root).
class PostgresProcess {
public:
    PostgresProcess();
    PostgresProcess(const PostgresProcess&) = delete;
    PostgresProcess& operator=(const PostgresProcess&) = delete;
    ~PostgresProcess();

    // postgresql://cascade:PASSWORD@127.0.0.1:PORT/DATABASE (the cluster trusts loopback, so any
    // password is accepted; the tests give one to check that it is never logged).
    std::string url(const std::string& database = "cascade") const;
    void createDatabase(const std::string& name) const;
    // Stops the server (fast shutdown: open connections are cut) and starts it again on the same port.
    void stop();
    void start();
    unsigned short port() const { return port_; }

private:
    std::string folder_;
    unsigned short port_ = 0;
    bool running_ = false;
};

// A redis-server without persistence, on a free port.
class RedisProcess {
public:
    RedisProcess();
    RedisProcess(const RedisProcess&) = delete;
    RedisProcess& operator=(const RedisProcess&) = delete;
    ~RedisProcess();

    std::string url() const;
    // Stops it (its data is gone: it keeps none on disk) and starts a new one on the same port.
    void stop();
    void start();
    void flushAll() const;
    unsigned short port() const { return port_; }

private:
    std::string folder_;
    unsigned short port_ = 0;
    pid_t pid_ = -1;
};

// HAProxy with deploy/haproxy.cfg, balancing over the given server ports.
class HaproxyProcess {
public:
    explicit HaproxyProcess(const std::vector<unsigned short>& serverPorts);
    HaproxyProcess(const HaproxyProcess&) = delete;
    HaproxyProcess& operator=(const HaproxyProcess&) = delete;
    ~HaproxyProcess();
    unsigned short port() const { return port_; }

private:
    unsigned short port_ = 0;
    pid_t pid_ = -1;
};

// A free loopback TCP port (bound and released again).
unsigned short freePort();
// Runs a program to completion, its output thrown away; its exit code.
int runProgram(const std::vector<std::string>& args);
