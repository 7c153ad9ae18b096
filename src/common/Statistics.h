#pragma once
// The statistics of one draw mode, computed from the games played (common/GameRecords.h).
#include <cstdint>
#include <optional>
#include <vector>

#include "common/GameRecords.h"

namespace cascade {

struct Statistics {
    static constexpr int kChartGames = 30;  // the games the chart shows, the last ones

    int played = 0;
    int won = 0;
    double winRate = 0;                 // won / played, 0 with no games
    std::optional<int64_t> bestScore;   // the highest score of any game
    std::optional<int64_t> fastestWin;  // the shortest clock of a won game, in seconds
    int currentStreak = 0;              // the wins since the last game lost or given up
    int longestStreak = 0;
    int64_t totalSeconds = 0;           // the clocks of all games added up
    std::vector<GameRecord> lastGames;  // the last kChartGames games, oldest first

    // The win rate in whole percent as the player reads it: rounded, but 100 only when every game was won and
    // 0 only when none was.
    int winPercent() const;

    // The figures of the games of one draw mode among the records, which come in the order the games ended.
    static Statistics of(const std::vector<GameRecord>& records, bool drawThree);
};

}  // namespace cascade
