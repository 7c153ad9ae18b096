#pragma once
// A misbehaving HTTP server for the client's tests: it answers each request with whatever bytes the test's
// handler gives (garbage, a cut-off body, a wrong content type), optionally after a delay, one thread per
// connection, on a free loopback port.
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace cascade::test {

class StandInServer {
public:
    struct Reply {
        std::string raw;   // the bytes sent back; the connection is closed after them
        double delay = 0;  // seconds to wait before sending
    };
    using Handler = std::function<Reply(const std::string& method, const std::string& path)>;

    explicit StandInServer(Handler handler);
    ~StandInServer();
    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Paths requested so far.
    std::vector<std::string> paths();

    // A whole HTTP answer.
    static Reply answer(int status, const std::string& body,
                        const std::string& contentType = "application/json");
    // A fresh session, as the real server answers a sign-in.
    static Reply session();

private:
    void serve(int client);

    Handler handler_;
    int listener_ = -1;
    unsigned short port_ = 0;
    std::atomic<bool> stopping_{false};
    std::mutex lock_;
    std::condition_variable wake_;
    std::vector<std::string> paths_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace cascade::test
