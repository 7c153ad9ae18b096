#pragma once
// The games played, one row each in the table "games" of the settings store: a game won, or one given up
// after at least one move (left through the lose-score warning, or replaced by a new deal while it was kept
// to continue). A kept game is counted only when it ends that way, so a continued game is one row. The
// statistics are computed from these rows (common/Statistics.h).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/Settings.h"

namespace cascade {

struct GameRecord {
    int64_t date = 0;  // when the game ended, in seconds since 1970 (UTC)
    bool drawThree = false;
    int64_t score = 0;
    int64_t seconds = 0;  // the play clock
    bool won = false;
    int64_t moves = 0;  // the moves made, those taken back by undo included

    bool operator==(const GameRecord&) const = default;
};

namespace GameRecords {

// The table: columns date, drawThree, score, seconds, won, moves, all integers.
const Settings::RowTable& table();
// A row as a record; nullopt with the reason when the row is not one (a cell of the wrong type, a flag other
// than 0 or 1, a negative date, clock or move count).
std::optional<GameRecord> fromRow(const Settings::Row& row, std::string& why);
// Every record in the order the games ended. A row that is not a record is skipped; each such row is logged
// once per run.
std::vector<GameRecord> read();
// Adds the record to the store's pending writes: the next save writes it, in one transaction with the
// changes made with it (the kept game forgotten, the total score).
void add(const GameRecord& record);
// Removes the records of one draw mode, durably.
void reset(bool drawThree);
// The current time as a record's date.
int64_t now();

}  // namespace GameRecords
}  // namespace cascade
