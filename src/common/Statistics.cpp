/*
 * Computes one draw mode's figures in a single pass over the records. The records must be in the
 * order the games ended, since the streaks and the list of last games depend on it.
 */
#include "common/Statistics.h"

#include <algorithm>
#include <cmath>

namespace cascade {

Statistics Statistics::of(const std::vector<GameRecord>& records, bool drawThree) {
    Statistics figures;
    // Pointers avoid copying each record; they stay valid because the caller's vector is not
    // changed during the call.
    std::vector<const GameRecord*> games;
    for (const GameRecord& record : records)
        if (record.drawThree == drawThree) games.push_back(&record);
    for (const GameRecord* game : games) {
        ++figures.played;
        figures.totalSeconds += game->seconds;
        // The first game supplies its own score as the starting value, so a best score of -50 is
        // not hidden by a 0.
        figures.bestScore = std::max(figures.bestScore.value_or(game->score), game->score);
        if (game->won) {
            ++figures.won;
            figures.fastestWin = std::min(figures.fastestWin.value_or(game->seconds), game->seconds);
            // The streak grows before it is compared: won, won, lost, won gives 1, 2, 0, 1 and a
            // longest streak of 2.
            figures.longestStreak = std::max(figures.longestStreak, ++figures.currentStreak);
        } else {
            figures.currentStreak = 0;
        }
    }
    if (figures.played > 0) figures.winRate = static_cast<double>(figures.won) / figures.played;
    // The size is compared first because an unsigned subtraction would wrap around with fewer
    // games than the chart holds.
    const size_t first = games.size() > static_cast<size_t>(kChartGames) ? games.size() - kChartGames : 0;
    for (size_t i = first; i < games.size(); ++i) figures.lastGames.push_back(*games[i]);
    return figures;
}

int Statistics::winPercent() const {
    // For 299 wins in 300 games 99.67 rounds to 100 and is brought back to 99; for 1 win in 300,
    // 0.33 rounds to 0 and becomes 1.
    const auto percent = static_cast<int>(std::lround(winRate * 100));
    // One game lost keeps the rate below 100, one game won keeps it above 0.
    return won == 0 || won == played ? percent : std::clamp(percent, 1, 99);
}

}  // namespace cascade
