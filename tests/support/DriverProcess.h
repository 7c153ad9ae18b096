#pragma once
// Runs `cascade --driver` as a child process and talks to it one JSON line at a time.
#include <sys/types.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cascade::test {

// A data folder of its own under the temporary folder, named after `tag`, not there yet: for a test whose
// store outlives one game process.
std::filesystem::path freshDataDir(const std::string& tag);

class DriverProcess {
public:
    using Json = nlohmann::json;

    // The backend address games of tests get unless the test passes its own --backend-url.
    static constexpr const char* kNoServer = "http://127.0.0.1:9";

    struct Setup {
        // Switch the stored "sound" setting on before the first frame, so the sounds of the very first frame
        // are recorded; off for tests of a pristine installation.
        bool soundOn = true;
    };
    // Starts the game headless in driver mode. Without a data folder a fresh temporary one is made (and
    // removed at the end). The game's standard error goes to driver-stderr.log in the data folder.
    explicit DriverProcess(std::vector<std::string> extraArgs = {}, std::filesystem::path dataDir = {});
    DriverProcess(std::vector<std::string> extraArgs, std::filesystem::path dataDir, Setup setup);
    ~DriverProcess();
    DriverProcess(const DriverProcess&) = delete;
    DriverProcess& operator=(const DriverProcess&) = delete;

    // Sends one command and returns its answer; throws std::runtime_error when the game does not answer.
    Json send(const Json& command);
    // Sends a raw line (for malformed input tests).
    Json sendLine(const std::string& line);
    Json state() { return send({{"cmd", "state"}}); }
    void step(double seconds) { send({{"cmd", "step"}, {"seconds", seconds}}); }
    // Sends "quit" and waits for the process; returns its exit status.
    int quit();
    // Ends the game with SIGKILL, as the system may, and waits for it; that end is not a failure.
    void killHard();
    const std::filesystem::path& dataDir() const { return dataDir_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    int toChild_ = -1;
    int fromChild_ = -1;
    std::string buffer_;
    std::filesystem::path dataDir_;
    bool ownsDataDir_ = false;
    bool exited_ = false;
    int status_ = 0;
};

}  // namespace cascade::test
