#pragma once
// In-process online tests: the real scenes and engine (TableFixture) with the real libcurl client, and
// helpers to wait, frame by frame, for answers from a server.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "TableFixture.h"

namespace cascade::test {

class OnlineFixture : public TableFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // Points the client, the location lookup and the flag folder at a server.
    static void useServer(const std::string& baseUrl);
    // Runs frames (with short real pauses, so answers can come in) until `done` holds or `seconds` of real
    // time have passed; returns whether it held. Records the longest frame.
    bool runUntil(const std::function<bool()>& done, double seconds = 10);
    // Runs frames for this much real time.
    void runFor(double seconds);
    // Loads the menu afresh (a new creation of the menu scene).
    void openMenu();

    // The backend manager's rolling log, oldest line first.
    static std::vector<std::string> rollingLog();
    static bool rollingLogHas(const std::string& line);
    static int rollingLogCount(const std::string& prefix);
    // Device log lines seen since the fixture started (all kept).
    bool logged(const std::string& line);
    bool loggedPrefix(const std::string& prefix);
    static std::string setting(const std::string& key);

    std::vector<std::string> deviceLog_;
    std::chrono::duration<double> longestFrame_{0};
    int frames_ = 0;
};

}  // namespace cascade::test
