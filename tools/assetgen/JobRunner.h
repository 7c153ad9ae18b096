#pragma once
// Runs independent tasks on a fixed number of threads, in the order given (put the slowest first).
#include <functional>
#include <vector>

namespace cascade::assetgen {

class JobRunner {
public:
    // True when every task returned true.
    static bool runAll(const std::vector<std::function<bool()>>& tasks, unsigned threads);
};

}  // namespace cascade::assetgen
