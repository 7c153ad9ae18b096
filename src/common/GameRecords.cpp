/*
 * Converts between game records and rows of the settings store. Reading checks each row and drops
 * those that do not form a record, so the statistics work on values within known limits. Adding
 * leaves the row pending until someone saves the settings, while a reset saves at once. The column
 * order is shared by the table, the row check and the adding code.
 */
#include "common/GameRecords.h"

#include <chrono>
#include <limits>
#include <set>

#include "platform/Log.h"

namespace cascade::GameRecords {
namespace {

// Cells are matched by position, so a change of order here must be made in fromRow's binding and
// in add as well.
constexpr const char* kColumns[] = {"date", "drawThree", "score", "seconds", "won", "moves"};

}  // namespace

const Settings::RowTable& table() {
    static const Settings::RowTable games{"games", {std::begin(kColumns), std::end(kColumns)}};
    return games;
}

// The reason is written only on failure; after a success why still holds whatever it held before.
std::optional<GameRecord> fromRow(const Settings::Row& row, std::string& why) {
    int64_t cells[std::size(kColumns)] = {};
    for (size_t i = 0; i < std::size(kColumns); ++i) {
        // A row that is too short, an empty cell and a cell of another type all end as a null
        // pointer and are refused with the column's name. Cells beyond the known columns are
        // ignored.
        const int64_t* value = i < row.size() && row[i] ? std::get_if<int64_t>(&*row[i]) : nullptr;
        if (!value) {
            why = std::string(kColumns[i]) + " is not an integer";
            return std::nullopt;
        }
        cells[i] = *value;
    }
    const auto [date, drawThree, score, seconds, won, moves] = cells;
    // Tested before the conversion to bool, so that a 2 is refused and not taken for one of the
    // two modes.
    if (drawThree != 0 && drawThree != 1) {
        why = "drawThree is " + std::to_string(drawThree) + ", not 0 or 1";
        return std::nullopt;
    }
    if (won != 0 && won != 1) {
        why = "won is " + std::to_string(won) + ", not 0 or 1";
        return std::nullopt;
    }
    // A clock of more than a lifetime is no clock; summing such values could overflow.
    constexpr int64_t kMostSeconds = std::numeric_limits<int32_t>::max();
    // The score is not checked, so a negative score is valid. The clock may reach 2147483647
    // seconds, about 68 years.
    if (date < 0 || seconds < 0 || seconds > kMostSeconds || moves < 0) {
        why = "a negative date or move count, or a clock outside 0.." + std::to_string(kMostSeconds);
        return std::nullopt;
    }
    return GameRecord{date, drawThree == 1, score, seconds, won == 1, moves};
}

std::vector<GameRecord> read() {
    // The reasons already logged in this run, so that reading the figures again does not repeat them.
    static std::set<std::string> logged;
    std::vector<GameRecord> records;
    const std::vector<Settings::Row>& rows = Settings::instance().rows(table());
    records.reserve(rows.size());
    std::string why;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (std::optional<GameRecord> record = fromRow(rows[i], why)) {
            records.push_back(*record);
            continue;
        }
        // Rows are numbered from 1 in the message. The whole text serves as the key for repeats,
        // so the same row with a new reason is logged again.
        const std::string line = "Statistics: skipped game row " + std::to_string(i + 1) + ": " + why;
        if (logged.insert(line).second) Log::warning(line);
    }
    return records;
}

void add(const GameRecord& record) {
    Settings::instance().addRow(
        table(), {record.date, record.drawThree, record.score, record.seconds, record.won, record.moves});
}

void reset(bool drawThree) {
    Settings& settings = Settings::instance();
    // Removes only this mode's rows; the save that follows makes it lasting and also writes
    // changes already pending.
    settings.removeRows(table(), "drawThree", drawThree);
    settings.save();
    Log::info(std::string("Statistics reset for draw ") + (drawThree ? "three" : "one"));
}

int64_t now() {
    // The cast drops the fraction of a second, so games ended within one second share a date.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace cascade::GameRecords
