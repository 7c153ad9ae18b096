#pragma once
// A real cascade-server on a free loopback port, with its own database in the test's folder.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ServerProcess.h"

namespace cascade::test {

class RealServer {
public:
    RealServer(const std::filesystem::path& dir, std::vector<std::string> options = {});
    std::string url() const { return "http://127.0.0.1:" + std::to_string(process_->port()); }
    // Runs an admin command (lock, set-version, ...) on the server's database; returns its exit code.
    int admin(std::vector<std::string> args) const;
    // One value of the server's database (read-only), e.g. "SELECT display_name FROM players".
    std::vector<std::string> query(const std::string& sql) const;

private:
    std::string database_;
    std::unique_ptr<ServerProcess> process_;
};

}  // namespace cascade::test
