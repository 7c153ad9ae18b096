/*
 * Exercises a typed key-value store, with tables of rows beside it, that is kept in an SQLite
 * file. The tests change a Settings object and then look at the file through a second one or a raw
 * SQLite connection, so memory and disk are checked apart. The raw connections also play another
 * program, adding triggers, locks, odd rows and tables of other shapes. Error lines are collected
 * from a log reached through static calls; it is drained before each test, and again within a test
 * where lines from earlier steps could match.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <climits>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>

#include "platform/Log.h"
#include "platform/Settings.h"

using namespace cascade;
using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

using Values = std::map<std::string, Settings::Value>;

// Binary mode leaves line ends and zero bytes alone. A file that cannot be opened gives an empty
// string, so it is the comparison with the expected bytes that exposes a missing file.
std::string readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the bytes can be read back
// on the next line. The parent folder must exist already.
void writeBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The standard fixes the sequence of mt19937, so the same size and seed give the same bytes on
// each call. Checks can therefore call garbage(3000, 2) again instead of keeping a copy. Each
// character is the low byte of one draw.
std::string garbage(size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string out(size, '\0');
    for (char& c : out) c = static_cast<char>(random());
    return out;
}

// Runs SQL on a database through a connection of its own, as another program would.
void runSql(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    // A failing ASSERT returns from this helper only; the calling test records the failure and
    // goes on.
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
    // The message is copied before it is freed, and the connection is closed before rc is
    // asserted, so failing SQL does not leave a connection open on the file under test.
    const std::string error = message ? message : "";
    sqlite3_free(message);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK) << error;
}

// Gives the first column of the first row as text. SQLite converts numbers, which is why counts
// are compared with strings such as "7". A failed open, a failed prepare or a result without rows
// gives "". Opening read-only also means that a missing file is not created by looking at it.
std::string queryText(const fs::path& file, const std::string& sql) {
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        sqlite3_finalize(stmt);
    }
    // Closed outside the if because SQLite usually hands back a handle even when opening fails,
    // and closing a null one does nothing.
    sqlite3_close(db);
    return out;
}

// The map drops the order of the entries and would merge equal keys, so a test about order has to
// look at entries() itself.
Values asMap(const std::vector<Settings::Entry>& entries) {
    Values out;
    for (const auto& e : entries) out[e.key] = e.value;
    return out;
}

// What a fresh reader of the file sees.
Values stored(const fs::path& file) {
    // A separate object knows nothing of changes another one still holds pending, so this shows
    // saved data even while a writer has the file open. EXPECT is used because ASSERT cannot be
    // used in a function that returns a value.
    Settings reader;
    EXPECT_TRUE(reader.open(file));
    return asMap(reader.entries());
}

// Both conditions must hold for the same line: rfind with position 0 tests for the prefix, and
// find looks for the part anywhere in the line.
bool loggedError(const std::vector<std::string>& lines, const std::string& part) {
    for (const auto& line : lines)
        if (line.rfind("Error: ", 0) == 0 && line.find(part) != std::string::npos) return true;
    return false;
}

// GoogleTest builds a new fixture for each test, so each one gets its own empty directory. SetUp
// only chooses the path file_; whatever is to stand there is put there by the test or by open().
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the trailing X characters in place, so it needs a writable buffer,
        // and pattern holds the real directory name only after the call.
        std::string pattern = (fs::temp_directory_path() / "cascade-settings-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        file_ = dir_ / "settings.db";
        // Many tests provoke errors on purpose, and the echo would fill the test output with them.
        // The log is then drained so that a line left by an earlier test cannot satisfy
        // loggedError.
        Log::setEchoToStderr(false);
        Log::takeRecent();
    }
    void TearDown() override {
        Log::setEchoToStderr(true);
        // With an error code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Lists everything moved aside, including companions such as a "-wal" file. Directory
    // iteration has no set order, hence the sort, which also puts a name before longer names that
    // begin with it: the main file comes before its "-wal" companion, and callers rely on that
    // when they take front().
    std::vector<fs::path> brokenFiles() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(dir_))
            if (entry.path().filename().string().find(".broken-") != std::string::npos)
                out.push_back(entry.path());
        std::sort(out.begin(), out.end());
        return out;
    }

    fs::path dir_;
    fs::path file_;
};

// ---------------------------------------------------------------------------------------------------------
// Values and defaults

TEST_F(SettingsTest, ValuesOfEveryTypeSurviveReopening) {
    // The type of each initialiser picks the variant's alternative, so long.small checks that a 7
    // stored as a long does not come back as an int. The s suffix on string.controls keeps the
    // text after the embedded zero byte, where a plain literal would end.
    const Values values = {
        {"int.min", INT_MIN},
        {"int.max", INT_MAX},
        {"int.zero", 0},
        {"long.min", std::numeric_limits<int64_t>::min()},
        {"long.max", std::numeric_limits<int64_t>::max()},
        {"long.small", int64_t{7}},
        {"bool.true", true},
        {"bool.false", false},
        {"string.empty", std::string()},
        {"string.utf8",
         std::string("Th\xe1\xba\xafng \xe2\x80\x94 \xe5\x8b\x9d\xe5\x88\xa9 \xf0\x9f\x82\xa1")},
        {"string.quotes", std::string("it's \"quoted\" `back` \\ %s ?1 :name")},
        {"string.sql", std::string("'); DROP TABLE settings; --")},
        {"string.controls", "a\0b\n\r\n\t\x01z"s},
        {"string.long", std::string(300000, 'x') + "end"},
        {"key with 'quotes'; DROP TABLE settings; --", std::string("v")},
        {"\xc4\x91i\xe1\xbb\x83m", 12},
        {"", std::string("empty key")},
    };
    {
        // The inner scope destroys the writer first, so the reader below has only the file to go
        // by.
        Settings writer;
        ASSERT_TRUE(writer.open(file_));
        for (const auto& [key, value] : values) {
            // key is copied into k because a structured binding cannot be captured directly before
            // C++20.
            std::visit(
                [&, k = key](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    // The tests are on the exact type, so each value reaches just one setter. A
                    // plain if would not compile, since all four calls would have to be valid for
                    // each type, strings included.
                    if constexpr (std::is_same_v<T, int>) writer.setInt(k, v);
                    if constexpr (std::is_same_v<T, int64_t>) writer.setLong(k, v);
                    if constexpr (std::is_same_v<T, bool>) writer.setBool(k, v);
                    if constexpr (std::is_same_v<T, std::string>) writer.setString(k, v);
                },
                value);
        }
        EXPECT_EQ(asMap(writer.entries()), values);
        ASSERT_TRUE(writer.save());
    }
    Settings reader;
    ASSERT_TRUE(reader.open(file_));
    EXPECT_EQ(asMap(reader.entries()), values);
    EXPECT_EQ(reader.getInt("int.min"), INT_MIN);
    EXPECT_EQ(reader.getLong("long.min"), std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(reader.getBool("bool.true"));
    EXPECT_EQ(reader.getString("string.controls"), "a\0b\n\r\n\t\x01z"s);
    // None of the odd keys and values may make the reopened file count as broken.
    EXPECT_TRUE(brokenFiles().empty());
}

TEST_F(SettingsTest, MissingKeysAndKeysOfAnotherTypeReadTheDefault) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.setInt("int", 5);
    settings.setLong("long", 6);
    settings.setBool("bool", true);
    settings.setString("string", "7");

    // Runs twice: first while the values are only pending, then on a new object after close() has
    // written them. Both sources must give the same answers.
    const auto check = [](const Settings& s) {
        // The string holds "7" and the bool is true, so a lookup that converted between types
        // would give 7 or 1 here instead of the default.
        for (const std::string key : {"missing", "long", "bool", "string"}) {
            EXPECT_EQ(s.getInt(key), 0) << key;
            EXPECT_EQ(s.getInt(key, -3), -3) << key;
        }
        for (const std::string key : {"missing", "int", "bool", "string"}) {
            EXPECT_EQ(s.getLong(key), 0) << key;
            EXPECT_EQ(s.getLong(key, -4), -4) << key;
        }
        for (const std::string key : {"missing", "int", "long", "string"}) {
            EXPECT_FALSE(s.getBool(key)) << key;
            EXPECT_TRUE(s.getBool(key, true)) << key;
        }
        for (const std::string key : {"missing", "int", "long", "bool"}) {
            EXPECT_EQ(s.getString(key), "") << key;
            EXPECT_EQ(s.getString(key, "dflt"), "dflt") << key;
        }
        EXPECT_FALSE(s.hasKey("missing"));
        EXPECT_TRUE(s.hasKey("int"));
        EXPECT_EQ(s.getInt("int"), 5);
        EXPECT_EQ(s.getLong("long"), 6);
        EXPECT_TRUE(s.getBool("bool"));
        EXPECT_EQ(s.getString("string"), "7");
    };
    check(settings);
    settings.close();
    Settings reopened;
    ASSERT_TRUE(reopened.open(file_));
    check(reopened);
}

TEST_F(SettingsTest, AWriteReplacesValueAndType) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.setInt("k", 1);
    ASSERT_TRUE(settings.save());
    settings.setString("k", "one");
    // The file still holds the int 1 at this point. The pending string must hide it completely, so
    // the int lookup falls back to -1.
    EXPECT_EQ(settings.getInt("k", -1), -1);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(stored(file_), (Values{{"k", std::string("one")}}));
}

// ---------------------------------------------------------------------------------------------------------
// Pending and saved changes

TEST_F(SettingsTest, AddingToAnIntStopsAtTheIntLimits) {
    struct Case {
        std::optional<int> stored;
        int amount, expected;
    };
    // An absent key counts as 0, so the first case gives 0 + 10 = 10. INT_MAX - 3 plus 10 would
    // pass the limit by 7 and stays at INT_MAX, while INT_MAX + INT_MIN is exactly -1 and must not
    // be clamped.
    const Case cases[] = {
        {std::nullopt, 10, 10},      {5, -7, -2},
        {INT_MAX - 3, 10, INT_MAX},  {INT_MAX, 1, INT_MAX},
        {INT_MIN + 2, -20, INT_MIN}, {INT_MAX, INT_MIN, -1},
    };
    for (const Case& c : cases) {
        // The store is never opened, so the sums are done on values held in memory alone.
        Settings settings;
        if (c.stored) settings.setInt("count", *c.stored);
        settings.addToInt("count", c.amount);
        EXPECT_EQ(settings.getInt("count"), c.expected) << (c.stored ? *c.stored : 0) << " + " << c.amount;
    }
}

TEST_F(SettingsTest, OnlySavedChangesReachTheFile) {
    Settings writer;
    ASSERT_TRUE(writer.open(file_));
    EXPECT_FALSE(writer.hasPendingChanges());
    writer.setInt("score", 1);
    writer.setString("name", "Ann");
    EXPECT_TRUE(writer.hasPendingChanges());
    // The file exists and can be opened by a second reader, yet it holds no entries before the
    // first save.
    EXPECT_TRUE(stored(file_).empty());

    ASSERT_TRUE(writer.save());
    EXPECT_FALSE(writer.hasPendingChanges());
    EXPECT_EQ(stored(file_), (Values{{"name", std::string("Ann")}, {"score", 1}}));

    writer.setInt("score", 2);
    EXPECT_EQ(writer.getInt("score"), 2);
    // The writer already answers 2 while the file still answers 1.
    EXPECT_EQ(stored(file_).at("score"), Settings::Value(1));
    ASSERT_TRUE(writer.save());
    EXPECT_EQ(stored(file_).at("score"), Settings::Value(2));
}

TEST_F(SettingsTest, DeletionsReachTheFileOnSave) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    for (const char* key : {"a", "b", "c"}) settings.setBool(key, true);
    ASSERT_TRUE(settings.save());

    settings.deleteKey("b");
    // Deleting a key that was never there must not upset the save that follows.
    settings.deleteKey("never-written");
    EXPECT_FALSE(settings.hasKey("b"));
    EXPECT_TRUE(settings.hasPendingChanges());
    EXPECT_EQ(stored(file_).size(), 3u);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(stored(file_), (Values{{"a", true}, {"c", true}}));

    // The order matters: deleteAll has to drop the pending key and the saved a and c, but not d,
    // which is set after it. Until the save the file keeps its two entries.
    settings.setInt("written-then-deleted", 1);
    settings.deleteKey("written-then-deleted");
    settings.deleteAll();
    settings.setInt("d", 4);
    EXPECT_EQ(asMap(settings.entries()), (Values{{"d", 4}}));
    EXPECT_EQ(stored(file_).size(), 2u);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(stored(file_), (Values{{"d", 4}}));

    // Here the deletion is the only change, with no new value beside it, and it must still count
    // as pending and be written.
    settings.deleteAll();
    EXPECT_TRUE(settings.hasPendingChanges());
    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(stored(file_).empty());
}

TEST_F(SettingsTest, EntriesIncludePendingChangesInKeyOrder) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.setInt("b", 2);
    settings.setInt("a", 1);
    ASSERT_TRUE(settings.save());
    settings.setString("c", "3");
    settings.deleteKey("a");
    // The result merges both sources: b comes from the file, the saved a is hidden by its pending
    // deletion, and c exists only in memory. b was written before a, so the order cannot come from
    // insertion.
    const auto entries = settings.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].key, "b");
    EXPECT_EQ(entries[1].key, "c");
    EXPECT_EQ(entries[1].value, Settings::Value(std::string("3")));
}

TEST_F(SettingsTest, CloseAndDestructionSavePendingChanges) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.setInt("closed", 1);
    settings.close();
    EXPECT_FALSE(settings.isOpen());
    // A second close on a closed store must do nothing.
    settings.close();
    EXPECT_EQ(stored(file_), (Values{{"closed", 1}}));

    ASSERT_TRUE(settings.open(file_));
    EXPECT_EQ(settings.getInt("closed"), 1);
    settings.setInt("reopened", 2);
    ASSERT_TRUE(settings.save());
    {
        // This object is never saved explicitly, so only its destructor can bring the value to the
        // file. The outer object still has the same file open meanwhile.
        Settings scoped;
        ASSERT_TRUE(scoped.open(file_));
        scoped.setString("destroyed", "yes");
    }
    EXPECT_EQ(stored(file_), (Values{{"closed", 1}, {"destroyed", std::string("yes")}, {"reopened", 2}}));
}

TEST_F(SettingsTest, FailedSaveRollsBackAndKeepsTheChangesPending) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.setInt("kept", 1);
    ASSERT_TRUE(settings.save());

    // Another program makes one row of the transaction fail after earlier rows went in.
    runSql(file_,
           "CREATE TRIGGER refuse BEFORE INSERT ON settings WHEN NEW.key = 'poison' "
           "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    settings.deleteAll();
    settings.setInt("a", 2);
    settings.setString("poison", "x");
    settings.setInt("z", 3);
    // Drained here so that the "refused" line can only come from the save that follows.
    Log::takeRecent();
    EXPECT_FALSE(settings.save());
    EXPECT_TRUE(loggedError(Log::takeRecent(), "refused"));
    EXPECT_TRUE(settings.hasPendingChanges());
    // A save that kept part of its work would have lost kept or added a. Finding just the old
    // entry shows that the deletion was undone along with the inserts.
    EXPECT_EQ(stored(file_), (Values{{"kept", 1}}));
    EXPECT_EQ(asMap(settings.entries()), (Values{{"a", 2}, {"poison", std::string("x")}, {"z", 3}}));

    runSql(file_, "DROP TRIGGER refuse");
    // Nothing is set again before this retry, so the changes it writes are those that the failed
    // save left pending.
    EXPECT_TRUE(settings.save());
    EXPECT_FALSE(settings.hasPendingChanges());
    EXPECT_EQ(stored(file_), (Values{{"a", 2}, {"poison", std::string("x")}, {"z", 3}}));
}

// ---------------------------------------------------------------------------------------------------------
// Opening

TEST_F(SettingsTest, NewStoreIsCreatedInMissingFoldersForItsOwnerOnly) {
    const fs::path nested = dir_ / "a" / "b" / "c" / "settings.db";
    {
        Settings settings;
        ASSERT_TRUE(settings.open(nested));
        settings.setInt("x", 1);
        ASSERT_TRUE(settings.save());
        // The mask covers every group and other bit, so a single one of them set fails the checks
        // below.
        const auto others = fs::perms::group_all | fs::perms::others_all;
        EXPECT_EQ(fs::status(nested).permissions() & others, fs::perms::none);
        // Checked while the store is open, because SQLite normally deletes the write-ahead log
        // when the last connection closes.
        EXPECT_EQ(fs::status(nested.string() + "-wal").permissions() & others, fs::perms::none);
    }
    EXPECT_TRUE(fs::is_regular_file(nested));
    EXPECT_EQ(stored(nested), (Values{{"x", 1}}));
}

TEST_F(SettingsTest, UnusableLocationKeepsSettingsInMemoryAndTouchesNothing) {
    // A regular file used as a parent folder makes the path impossible to create, whatever rights
    // the test runs with.
    const fs::path blocker = dir_ / "blocker";
    writeBytes(blocker, "a user's file");
    Settings settings;
    EXPECT_FALSE(settings.open(blocker / "settings.db"));
    EXPECT_FALSE(settings.isOpen());
    EXPECT_TRUE(loggedError(Log::takeRecent(), "memory only"));
    settings.setInt("x", 3);
    EXPECT_EQ(settings.getInt("x"), 3);
    // Without a file a save reports failure but must not discard anything, which is what lets the
    // later open take the value over.
    EXPECT_FALSE(settings.save());
    EXPECT_TRUE(settings.hasPendingChanges());
    EXPECT_EQ(readBytes(blocker), "a user's file");
    EXPECT_TRUE(brokenFiles().empty());

    // Changes made while no file was open go to the next file opened.
    ASSERT_TRUE(settings.open(file_));
    EXPECT_EQ(settings.getInt("x"), 3);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(stored(file_), (Values{{"x", 3}}));
}

TEST_F(SettingsTest, RowsOfUnknownTypesAreIgnoredButKept) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        settings.setInt("x", 1);
    }
    // Each row has either a type code that is not known (9) or a value that does not fit its code,
    // such as text under the code for ints.
    runSql(file_,
           "INSERT INTO settings VALUES ('future', 9, 'zz'), ('int-as-text', 0, 'text'), "
           "('int-too-big', 0, 1099511627776), ('string-as-number', 3, 5), ('bool-as-blob', 2, x'01')");
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    EXPECT_TRUE(brokenFiles().empty());
    EXPECT_EQ(asMap(settings.entries()), (Values{{"x", 1}}));
    // 1099511627776 is 2 to the power 40. Cut down to 32 bits it would read as 0, so getting -1
    // shows that the row is skipped and not truncated.
    EXPECT_EQ(settings.getInt("int-too-big", -1), -1);
    settings.setInt("y", 2);
    ASSERT_TRUE(settings.save());
    // x, the five foreign rows and y make 7, so the save has left the rows it cannot read in
    // place.
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM settings"), "7");
}

// make runs first, on an empty directory, and checkAside later gets the path of the main item that
// was moved. What the two need to share travels in their captures.
struct BrokenCase {
    std::string name;
    // Puts a broken store (and maybe journal files) at the path.
    std::function<void(const fs::path&)> make;
    // Checks that what was moved aside is what was there.
    std::function<void(const fs::path& aside)> checkAside;
};

// The closures outlive this function, so they capture by value.
std::vector<BrokenCase> brokenCases() {
    const auto sameBytes = [](const std::string& bytes) {
        return [bytes](const fs::path& aside) { EXPECT_EQ(readBytes(aside), bytes); };
    };
    const std::string noise = garbage(5000, 1);
    const std::string text = "drawCards=1\nsound=true\n";
    // The truncated bytes are known only once make has run. Both lambdas hold the same shared
    // string, so the check sees what make stored; a string captured by value would still be empty.
    auto truncated = std::make_shared<std::string>();
    return {
        {"garbage bytes", [noise](const fs::path& f) { writeBytes(f, noise); }, sameBytes(noise)},
        {"text file", [text](const fs::path& f) { writeBytes(f, text); }, sameBytes(text)},
        {"truncated store",
         [truncated](const fs::path& f) {
             {
                 // The scope makes the destructor save and close the store before its bytes are
                 // read. With 300 values of 500 bytes the file exceeds 150,000 bytes, so cutting
                 // it to a third keeps the start but loses much of the data.
                 Settings full;
                 ASSERT_TRUE(full.open(f));
                 for (int i = 0; i < 300; ++i)
                     full.setString("key" + std::to_string(i), std::string(500, 'v'));
             }
             const std::string bytes = readBytes(f);
             *truncated = bytes.substr(0, bytes.size() / 3);
             writeBytes(f, *truncated);
         },
         [truncated](const fs::path& aside) { EXPECT_EQ(readBytes(aside), *truncated); }},
        {"another program's database",
         [](const fs::path& f) {
             // A valid database that merely belongs to something else. It is checked through SQL,
             // which shows that it can still be used after the move.
             runSql(f,
                    "CREATE TABLE scores (who TEXT, points INTEGER); "
                    "INSERT INTO scores VALUES ('ann', 42)");
         },
         [](const fs::path& aside) { EXPECT_EQ(queryText(aside, "SELECT who FROM scores"), "ann"); }},
        {"settings table of another shape",
         [](const fs::path& f) {
             runSql(f,
                    "CREATE TABLE settings (name TEXT, v); "
                    "INSERT INTO settings VALUES ('sound', 'on')");
         },
         [](const fs::path& aside) { EXPECT_EQ(queryText(aside, "SELECT v FROM settings"), "on"); }},
        {"settings is a view",
         [](const fs::path& f) {
             // The view offers the column names key, type and value, so looking at the names alone
             // would not tell it from a real settings table.
             runSql(f, "CREATE VIEW settings AS SELECT 'k' AS key, 0 AS type, 1 AS value");
         },
         [](const fs::path& aside) { EXPECT_EQ(queryText(aside, "SELECT key FROM settings"), "k"); }},
        {"directory in its place",
         [](const fs::path& f) {
             fs::create_directory(f);
             writeBytes(f / "inside", "content");
         },
         [](const fs::path& aside) { EXPECT_EQ(readBytes(aside / "inside"), "content"); }},
        {"garbage with a write-ahead log beside it",
         [noise](const fs::path& f) {
             writeBytes(f, noise);
             // SQLite finds a write-ahead log by adding "-wal" to the database name, so the log
             // has to move along and keep that suffix after the new name.
             writeBytes(fs::path(f.string() + "-wal"), garbage(3000, 2));
         },
         [noise](const fs::path& aside) {
             EXPECT_EQ(readBytes(aside), noise);
             EXPECT_EQ(readBytes(fs::path(aside.string() + "-wal")), garbage(3000, 2));
         }},
    };
}

TEST_F(SettingsTest, BrokenFilesAreMovedAsideIntactAndAFreshStoreStarts) {
    for (const auto& c : brokenCases()) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // All cases share one fixture directory. Leftovers of the previous case would show up in
        // brokenFiles() and could be taken for this one's.
        for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path(), ec);
        c.make(file_);
        // make may itself use Settings, as the truncated case does, so lines logged by it are
        // dropped before the open under test.
        Log::takeRecent();

        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        EXPECT_TRUE(settings.entries().empty());

        const auto broken = brokenFiles();
        ASSERT_FALSE(broken.empty());
        // Sorted order puts the main item first. Any others must begin with its full name, as
        // "-wal" companions do.
        const fs::path& aside = broken.front();
        EXPECT_EQ(aside.filename().string().rfind("settings.db.broken-", 0), 0u) << aside;
        for (const auto& other : broken) EXPECT_EQ(other.string().rfind(aside.string(), 0), 0u) << other;
        EXPECT_TRUE(loggedError(Log::takeRecent(), aside.string()));
        c.checkAside(aside);

        settings.setString("after", c.name);
        ASSERT_TRUE(settings.save());
        settings.close();
        EXPECT_EQ(stored(file_), (Values{{"after", c.name}}));
        // Reopening the fresh store, as stored() just did, must not move anything aside again.
        EXPECT_EQ(brokenFiles(), broken);
    }
}

TEST_F(SettingsTest, BreakingTwiceKeepsBothBrokenFiles) {
    const std::string first = garbage(2000, 3);
    const std::string second = garbage(2000, 4);
    writeBytes(file_, first);
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    // Closed first, so that the file is replaced while this object has no connection to it. The
    // same object then meets the second broken file.
    settings.close();
    writeBytes(file_, second);
    ASSERT_TRUE(settings.open(file_));

    // The names given to the moved files are not known here, so the contents are compared, sorted
    // on both sides. Had the second move reused the first name, one of them would be gone.
    std::vector<std::string> contents;
    for (const auto& f : brokenFiles()) contents.push_back(readBytes(f));
    std::sort(contents.begin(), contents.end());
    std::vector<std::string> expected = {first, second};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(contents, expected);
}

// ---------------------------------------------------------------------------------------------------------
// Tables of rows: kept in order across reopening, written in the settings' save transaction, a table of that
// name with other columns renamed aside, and rows that cannot be written never holding the settings back.

const Settings::RowTable kRowTable{"games", {"when", "label"}};

Settings::Row rowOf(int64_t when, const std::string& label) {
    return {Settings::Value(when), Settings::Value(label)};
}

TEST_F(SettingsTest, RowsAreWrittenWithTheSettingsAndReadBackInOrder) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        EXPECT_TRUE(settings.rows(kRowTable).empty());
        // The first cells are a 64-bit value, an int and a bool on purpose: all three are expected
        // back as 64-bit integers, with true as 1.
        settings.addRow(kRowTable, {int64_t{3}, std::string("third")});
        settings.addRow(kRowTable, {1, std::string("first")});
        settings.addRow(kRowTable, {true, std::string("one")});
        settings.setInt("kept", 7);
        // Nothing reaches the file before the save, and then both together.
        EXPECT_EQ(queryText(file_, "SELECT count(*) FROM sqlite_schema WHERE name = 'games'"), "0");
        EXPECT_EQ(settings.rows(kRowTable).size(), 3U);
        ASSERT_TRUE(settings.save());
        EXPECT_EQ(queryText(file_, "SELECT count(*) FROM games"), "3");
        EXPECT_EQ(queryText(file_, "SELECT value FROM settings WHERE key = 'kept'"), "7");
    }
    Settings reader;
    ASSERT_TRUE(reader.open(file_));
    // The order is that of the addRow calls (3, 1, 1), not that of the values.
    const std::vector<Settings::Row> expected{rowOf(3, "third"), rowOf(1, "first"), rowOf(1, "one")};
    EXPECT_EQ(reader.rows(kRowTable), expected);
    // Removal by a column's value, then of everything.
    reader.removeRows(kRowTable, "when", 1);
    // The value 1 matches both the row added with an int and the one added with true, so only the
    // row with 3 is left, even before the save.
    EXPECT_EQ(reader.rows(kRowTable), (std::vector<Settings::Row>{rowOf(3, "third")}));
    ASSERT_TRUE(reader.save());
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM games"), "1");
    reader.removeRows(kRowTable);
    ASSERT_TRUE(reader.save());
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM games"), "0");
}

TEST_F(SettingsTest, CellsOfOtherKindsReadAsEmpty) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        settings.addRow(kRowTable, {int64_t{1}, std::string("a")});
        ASSERT_TRUE(settings.save());
    }
    // "when" is quoted because it is an SQL keyword. A real number, a NULL and a blob stand where
    // integers or text are expected.
    runSql(file_, "INSERT INTO games (\"when\", label) VALUES (2.5, NULL), (x'00', 'b')");
    Settings reader;
    ASSERT_TRUE(reader.open(file_));
    const std::vector<Settings::Row>& rows = reader.rows(kRowTable);
    // Rows with unreadable cells keep their place and come back with empty cells instead of being
    // left out.
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[1], (Settings::Row{std::nullopt, std::nullopt}));
    EXPECT_EQ(rows[2], (Settings::Row{std::nullopt, Settings::Value(std::string("b"))}));
}

TEST_F(SettingsTest, ATableOfThatNameWithOtherColumnsIsRenamedAside) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
    }
    runSql(file_, "CREATE TABLE games (x, y, z); INSERT INTO games VALUES (1, 2, 3)");
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    // Reading only reports the mismatch and gives no rows. The log is drained on the next line, so
    // the renaming message checked later must come from addRow or save.
    EXPECT_TRUE(settings.rows(kRowTable).empty());
    EXPECT_TRUE(loggedError(Log::takeRecent(), "has other columns"));
    settings.addRow(kRowTable, {int64_t{5}, std::string("new")});
    ASSERT_TRUE(settings.save());
    EXPECT_TRUE(loggedError(Log::takeRecent(), "renamed it to games_broken_"));
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM games"), "1");
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM sqlite_schema WHERE name LIKE 'games_broken_%'"), "1");
    // The old rows are kept aside as they were.
    const std::string aside =
        queryText(file_, "SELECT name FROM sqlite_schema WHERE name LIKE 'games_broken_%'");
    EXPECT_EQ(queryText(file_, "SELECT z FROM \"" + aside + "\""), "3");
}

TEST_F(SettingsTest, RowsThatCannotBeWrittenAreDroppedWithALogLineAndTheSettingsAreSaved) {
    {
        Settings settings;
        ASSERT_TRUE(settings.open(file_));
        settings.addRow(kRowTable, {int64_t{1}, std::string("kept")});
        // The table has to exist in the file before a trigger can be put on it.
        ASSERT_TRUE(settings.save());
    }
    // Another program refuses every new row.
    runSql(file_, "CREATE TRIGGER refuse BEFORE INSERT ON games BEGIN SELECT RAISE(ABORT, 'no rows'); END");
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.addRow(kRowTable, {int64_t{2}, std::string("refused")});
    settings.setString("name", "Ann");
    EXPECT_FALSE(settings.save());
    // The line gives SQLite's reason, which the statements finalized after the failure must not overwrite.
    EXPECT_TRUE(loggedError(Log::takeRecent(), "failed (no rows); 1 row change(s) dropped"));
    // Unlike a refused settings entry, refused rows do not stay pending. The save returns false to
    // report the loss, yet the name set beside them is in the file.
    EXPECT_FALSE(settings.hasPendingChanges());
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM settings WHERE key = 'name'"), "1");
    // The rows read again are those of the file.
    EXPECT_EQ(settings.rows(kRowTable), (std::vector<Settings::Row>{rowOf(1, "kept")}));
}

TEST_F(SettingsTest, RowsOfASaveThatMeetsALockStayPendingWithTheSettings) {
    Settings settings;
    ASSERT_TRUE(settings.open(file_));
    settings.addRow(kRowTable, {int64_t{1}, std::string("first")});
    ASSERT_TRUE(settings.save());
    // Another program holds the write lock for as long as the save waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &other), SQLITE_OK);
    // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the save
    // below cannot start its own transaction.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    settings.addRow(kRowTable, {int64_t{2}, std::string("second")});
    settings.setInt("kept", 1);
    EXPECT_FALSE(settings.save());
    // A lock passes, so here the row is kept for the next save instead of being dropped as a
    // refused one is.
    EXPECT_TRUE(settings.hasPendingChanges());
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_TRUE(settings.save());
    EXPECT_EQ(queryText(file_, "SELECT count(*) FROM games"), "2");
    EXPECT_EQ(queryText(file_, "SELECT value FROM settings WHERE key = 'kept'"), "1");
}

}  // namespace
