#pragma once
// Fills a real cascade-server's leaderboard through its HTTP interface: players registered and saved in
// parallel, player i with the score scoreOf(i) and the NAME nameOf(i).
#include <cstdint>
#include <functional>
#include <string>

namespace cascade::test {

// Relaxed rate limits for a server that is filled by a test, as the text of its config file.
std::string fillableServerConfig();

void fillBoard(unsigned short port, int players, const std::function<int64_t(int)>& scoreOf,
               const std::function<std::string(int)>& nameOf);

}  // namespace cascade::test
