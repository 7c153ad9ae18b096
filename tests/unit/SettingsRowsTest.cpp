// Tables of rows in the settings store: kept in order across reopening, written in the settings' save
// transaction, a table of that name with other columns renamed aside, and rows that cannot be written never
// holding the settings back.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/Log.h"
#include "platform/Settings.h"

using namespace cascade;
namespace fs = std::filesystem;

namespace {

// The cells of each row follow the order of these columns. The first name is an SQL keyword, so
// statements written by hand have to quote it.
const Settings::RowTable kTable{"games", {"when", "label"}};

// Changes the file from outside the settings store, through a connection of its own. An ASSERT
// that fails here ends only this function, not the test that called it.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is null on success and belongs to SQLite, so it is copied before being freed.
    // The check comes last so that a failure does not leave the connection open.
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// Returns the first column of the first row, or -1 if the file cannot be opened, the statement
// cannot be prepared or no row comes back. A missing table thus gives -1 and an empty one 0.
// Opening read-only means a missing file is not created by looking at it.
int64_t count(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    int64_t out = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return out;
}

Settings::Row rowOf(int64_t when, const std::string& label) {
    return {Settings::Value(when), Settings::Value(label)};
}

bool logged(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
        if (line.find(part) != std::string::npos) return true;
    return false;
}

class SettingsRows : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in place with a unique name, so each test has its own
        // directory and database.
        std::string pattern = (fs::temp_directory_path() / "cascade-rows-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "settings.db";
        Log::setEchoToStderr(false);
        // Drops lines logged by earlier tests, so a later search finds only this test's own.
        Log::takeRecent();
    }
    void TearDown() override {
        Log::setEchoToStderr(true);
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    fs::path dir_;
    fs::path file_;
};

TEST_F(SettingsRows, RowsAreWrittenWithTheSettingsAndReadBackInOrder) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        EXPECT_TRUE(settings.rows(kTable).empty());
        settings.addRow(kTable, {int64_t{3}, std::string("third")});
        settings.addRow(kTable, {1, std::string("first")});
        // A bool is stored as the whole number 1 and reads back as such, as the expected rows
        // below show.
        settings.addRow(kTable, {true, std::string("one")});
        settings.setInt("kept", 7);
        // Nothing reaches the file before the save, and then both together.
        EXPECT_EQ(count(file_, "SELECT count(*) FROM sqlite_schema WHERE name = 'games'"), 0);
        // Rows not yet saved are already visible to the store that added them.
        EXPECT_EQ(settings.rows(kTable).size(), 3U);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(count(file_, "SELECT count(*) FROM games"), 3);
        EXPECT_EQ(count(file_, "SELECT value FROM settings WHERE key = 'kept'"), 7);
    }
    // The first store has been destroyed by now, so what this one returns can only come from the
    // file.
    Settings reader;
    ASSERT_TRUE(reader.open(file_));
    const std::vector<Settings::Row> expected{rowOf(3, "third"), rowOf(1, "first"), rowOf(1, "one")};
    EXPECT_EQ(reader.rows(kTable), expected);
    // Removal by a column's value, then of everything.
    reader.removeRows(kTable, "when", 1);
    // Both rows with a 1 are gone, including the one added as true, and that shows before the
    // save.
    EXPECT_EQ(reader.rows(kTable), (std::vector<Settings::Row>{rowOf(3, "third")}));
    ASSERT_TRUE(reader.save());
    EXPECT_EQ(count(file_, "SELECT count(*) FROM games"), 1);
    reader.removeRows(kTable);
    ASSERT_TRUE(reader.save());
    // A count of 0 and not -1: removing every row leaves the table itself in place.
    EXPECT_EQ(count(file_, "SELECT count(*) FROM games"), 0);
}

TEST_F(SettingsRows, CellsOfOtherKindsReadAsEmpty) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        settings.addRow(kTable, {int64_t{1}, std::string("a")});
        ASSERT_TRUE(settings.save());
    }
    // A fraction, a NULL and a blob are none of the kinds a cell can hold. Each reads as an empty
    // cell while its row stays, so the third row still has its label.
    runSql(file_, "INSERT INTO games (\"when\", label) VALUES (2.5, NULL), (x'00', 'b')");
    Settings reader;
    ASSERT_TRUE(reader.open(file_));
    const std::vector<Settings::Row>& rows = reader.rows(kTable);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1], (Settings::Row{std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[2], (Settings::Row{std::nullopt, Settings::Value(std::string("b"))}));
}

TEST_F(SettingsRows, ATableOfThatNameWithOtherColumnsIsRenamedAside) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
    }
    runSql(file_, "CREATE TABLE games (x, y, z); INSERT INTO games VALUES (1, 2, 3)");
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    EXPECT_TRUE(settings.rows(kTable).empty());
    // Reading only reports the mismatch. The renaming is logged after the save further down, so
    // until then the other table keeps its name.
    EXPECT_TRUE(logged(Log::takeRecent(), "has other columns"));
    settings.addRow(kTable, {int64_t{5}, std::string("new")});
    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(logged(Log::takeRecent(), "renamed it to games_broken_"));
    EXPECT_EQ(count(file_, "SELECT count(*) FROM games"), 1);
    EXPECT_EQ(count(file_, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'games_broken_%'"), 1);
    // The old rows are kept aside as they were.
    std::string aside;
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        // The end of the new name is not known beforehand, so it is looked up by its prefix.
        sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE name LIKE 'games_broken_%'", -1, &stmt,
                           nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW)
            aside = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // The text belongs to the statement and is gone after this call, which is why it was
        // copied into a string first.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    EXPECT_EQ(count(file_, "SELECT z FROM \"" + aside + "\""), 3);
}

TEST_F(SettingsRows, RowsThatCannotBeWrittenAreDroppedWithALogLineAndTheSettingsAreSaved) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        settings.addRow(kTable, {int64_t{1}, std::string("kept")});
        ASSERT_TRUE(settings.save());
    }
    // Another program refuses every new row.
    runSql(file_, "CREATE TRIGGER refuse BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'no rows'); END");
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.addRow(kTable, {int64_t{2}, std::string("refused")});
    settings.setString("name", "Ann");
    // The result is false because a row was lost, even though the settings did reach the file.
    EXPECT_FALSE(settings.save());
    EXPECT_TRUE(logged(Log::takeRecent(), "row change(s) dropped"));
    // The refused row is given up and not kept for another try, so it cannot make every later save
    // fail as well.
    EXPECT_FALSE(settings.hasPendingChanges());
    EXPECT_EQ(count(file_, "SELECT count(*) FROM settings WHERE key = 'name'"), 1);
    // The rows read again are those of the file.
    EXPECT_EQ(settings.rows(kTable), (std::vector<Settings::Row>{rowOf(1, "kept")}));
}

}  // namespace

namespace {

TEST_F(SettingsRows, RowsOfASaveThatMeetsALockStayPendingWithTheSettings) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.addRow(kTable, {int64_t{1}, std::string("first")});
    ASSERT_TRUE(settings.save());
    // Another program holds the write lock for as long as the save waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // IMMEDIATE takes the write lock at once, without writing anything; a plain BEGIN would leave
    // the file free until the first write.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    settings.addRow(kTable, {int64_t{2}, std::string("second")});
    settings.setInt("kept", 1);
    EXPECT_FALSE(settings.save());
    // A lock passes, so here the row and the setting are both kept, unlike a row that the table
    // itself refuses.
    EXPECT_TRUE(settings.hasPendingChanges());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(settings.save());
    // Exactly two: the second row is written by the repeated save, and only once.
    EXPECT_EQ(count(file_, "SELECT count(*) FROM games"), 2);
    EXPECT_EQ(count(file_, "SELECT value FROM settings WHERE key = 'kept'"), 1);
}

}  // namespace
