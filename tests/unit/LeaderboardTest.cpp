// The leaderboard without a server: the download's keys and names, the cache, the screen's pooled rows and
// their binding, the scroll targets, and the scroll view itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "ShellFixture.h"
#include "common/SettingsKeys.h"
#include "common/Utils.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LeaderManager.h"
#include "platform/Camera.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/ScrollRect.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "scenes/Scenes.h"
#include "shell/NotiBoard.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

// A small picture put into the flag folder under a name.
void putFlag(const std::string& name) {
    // copy_file needs its parent directory, and create_directories does nothing when the folder is
    // already there. With overwrite_existing, a name left by an earlier test is replaced instead
    // of raising an error. The picture is the same whatever the name, so flags differ only by file
    // name here.
    std::filesystem::create_directories(FlagFiles::PathFlag());
    std::filesystem::copy_file(std::filesystem::path(CASCADE_TEST_ASSET_DIR) / "UI/Circle.png",
                               FlagFiles::PathFlag() / name,
                               std::filesystem::copy_options::overwrite_existing);
}

// Either board counts, since the exit flow may show on one or the other. A board that does not
// exist counts as closed, and activeInHierarchy also rejects a board whose parent is hidden.
bool exitFlowOpen() {
    for (SceneObject* board : {NotiBoard::notiBoard(), NotiBoard::notiChoose3()})
        if (board && board->activeInHierarchy()) return true;
    return false;
}

// Entries ranked first to last; the one at rank `mine` carries the user id "me".
Json entries(int first, int last, int mine = 0) {
    // Starting from an explicit array makes an empty range of ranks give [] and not a JSON null.
    Json data = Json::array();
    for (int rank = first; rank <= last; ++rank) {
        // Ranks start at 1 in the calls below, so the default mine of 0 matches no entry and the
        // player is absent.
        const std::string id = rank == mine ? "me" : "u" + std::to_string(rank);
        // Scores fall as ranks grow: rank 1 has 99999, rank 234 has 99766. NAME carries the packed
        // form, with nickname, city and country set off by "|" and nothing after the last one,
        // while the separate city and country stay empty.
        data.push_back({{"rank", rank},
                        {"userId", id},
                        {"XU", 100000 - rank},
                        {"NAME", "P" + std::to_string(rank) + "|City|Country|"},
                        {"city", ""},
                        {"country", ""}});
    }
    return data;
}

// The keys are compared with an ascending list, so both the set of keys and the map's order of
// iteration count.
std::vector<int> keysOf(const LeaderMap& map) {
    std::vector<int> keys;
    for (const auto& [key, record] : map) keys.push_back(key);
    return keys;
}

// Both ends are included: range(1, 3) gives 1, 2, 3. A last below first gives an empty list.
std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

// Checks how a window of ranks is cut to one block of a hundred and keyed from 1. The block of
// rank r begins at (r - 1) / 100 * 100 + 1 in whole numbers, so 234 gives 201 and 200 gives 101.
// The key is the rank less that start plus 1, which puts 234 at key 34.
TEST(LeaderResult, TheAroundMeBlockIsTheHundredOfRanksThatHoldsThePlayer) {
    struct Case {
        const char* what;
        int first, last, mine;
        int firstKey, lastKey;  // 0, 0: an empty result
        int ownKey;             // 0: the player is not in the result
        int64_t rankOfFirstKey;
    };
    // In the first case ranks 185-200 fall outside the block and are dropped, leaving 201-284 as
    // keys 1-84. 200 and 201 test both sides of a block's edge. Without the player the block is
    // 1-100, so entries 185-284 leave nothing.
    const Case cases[] = {
        {"234 in a window 185-284", 185, 284, 234, 1, 84, 34, 201},
        {"234 in its block 201-300", 201, 300, 234, 1, 100, 34, 201},
        {"200 ends its block", 101, 200, 200, 1, 100, 100, 101},
        {"201 opens its block", 201, 300, 201, 1, 100, 1, 201},
        {"the leader", 1, 100, 1, 1, 100, 1, 1},
        {"the last rank of 250", 201, 250, 250, 1, 50, 50, 201},
        {"absent, entries 1-100", 1, 100, 0, 1, 100, 0, 1},
        {"absent, entries 185-284", 185, 284, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result =
            BackendManager::LeaderResult(entries(c.first, c.last, c.mine), TypeLeader::MyRank, "me");
        // An answer with no usable entries is still a result, an empty map. A missing result means
        // the answer could not be handled, so the two are checked apart.
        ASSERT_TRUE(result);
        if (c.firstKey == 0) {
            EXPECT_TRUE(result->empty());
            continue;
        }
        EXPECT_EQ(keysOf(*result), range(c.firstKey, c.lastKey));
        EXPECT_EQ(result->at(c.firstKey)->Rank(), c.rankOfFirstKey);  // the real rank, not the key
        // Key 0 marks an absent player and is no key of the map, so the lookup is left out for it.
        if (c.ownKey) {
            EXPECT_EQ(result->at(c.ownKey)->UserId(), "me");
        }
    }
}

// Top lists are keyed by the rank itself, so two entries of rank 2 compete for one key: four
// entries in, three keys out. The later entry also has no city or country, which shows that those
// two may be missing.
TEST(LeaderResult, TopKeysAreRanksAndALaterEntryWithTheSameRankWins) {
    Json data = entries(1, 3);
    data.push_back({{"rank", 2}, {"userId", "later"}, {"XU", 5}, {"NAME", "Later"}});
    const auto result = BackendManager::LeaderResult(data, TypeLeader::Top, "me");
    ASSERT_TRUE(result);
    EXPECT_EQ(keysOf(*result), range(1, 3));
    EXPECT_EQ(result->at(2)->UserId(), "later");
    EXPECT_EQ(result->at(2)->Rank(), 2);
    // An entry without its score ends the handling of the whole answer.
    data.push_back({{"rank", 4}, {"userId", "x"}, {"NAME", "No score"}});
    // The four good entries ahead of the bad one do not help: no partial map comes back.
    EXPECT_FALSE(BackendManager::LeaderResult(data, TypeLeader::Top, "me"));
}

class LeaderNames : public TableFixture {};

// Runs one-entry downloads through LeaderResult to show where nickname, location and flag come
// from: the packed NAME when it has enough parts, else the plain name with the separate city and
// country.
TEST_F(LeaderNames, TheNameTextGivesNicknameLocationAndASafeFlag) {
    // vn.png is in the flag folder; nothing else is.
    putFlag("vn.png");
    struct Case {
        std::string name, city, country;
        std::string displayName, location;
        std::optional<std::string> flag;
    };
    // Four parts split into nickname, city, country and flag, and parts after the fourth are
    // ignored. An empty city leaves the country alone, without the dash. "../vn.png" gives no flag
    // although vn.png exists, because it is a path and not a plain name in the folder. "Ann|Hanoi"
    // has too few parts, so it stays whole as the nickname.
    const Case cases[] = {
        {"Ann", "Hanoi", "Vietnam", "Ann", "Hanoi - Vietnam", std::nullopt},
        {"Ann", "", "Vietnam", "Ann", "Vietnam", std::nullopt},
        {"Ann|Hanoi|Vietnam|vn.png", "", "", "Ann", "Hanoi - Vietnam", "vn.png"},
        {"Ann||Vietnam|vn.png|extra|parts", "", "", "Ann", "Vietnam", "vn.png"},
        {"Ann|Hanoi|Vietnam|../vn.png", "", "", "Ann", "Hanoi - Vietnam", std::nullopt},
        {"Ann|Hanoi|Vietnam|us.png", "", "", "Ann", "Hanoi - Vietnam",
         std::nullopt},  // not here: not shown yet
        {"Ann|Hanoi", "Paris", "France", "Ann|Hanoi", "Paris - France", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Json::array fixes the outer level as a list; the braces inside it, made of key and value
        // pairs, become its single object.
        const Json data = Json::array({{{"rank", 1},
                                        {"userId", "7"},
                                        {"XU", 9},
                                        {"NAME", c.name},
                                        {"city", c.city},
                                        {"country", c.country}}});
        const auto result = BackendManager::LeaderResult(data, TypeLeader::Top, "me");
        ASSERT_TRUE(result);
        const LeaderBoard& record = *result->at(1);
        EXPECT_EQ(record.DisplayName(), c.displayName);
        EXPECT_EQ(record.Location(), c.location);
        // The flag is read only if the record says it has one, so a record without a flag compares
        // as nullopt.
        EXPECT_EQ(record.hasFlag() ? record.Flag() : std::nullopt, c.flag);
    }
}

// Writes a record with entryText and reads it back with entryFields. Fields are joined by ":" in
// the order score, name, user id, location and, if there is one, flag, so a ":" or "\" typed by a
// player has to be escaped to keep the fields apart.
TEST(LeaderCache, EntriesReadBackWholeWhateverThePlayersTyped) {
    struct Case {
        std::string name, userId, location, flag;
    };
    // "a:b:c:d:e" would split into five fields by itself if it were not escaped. The name with
    // doubled backslashes is really back\slash\: and so puts a backslash right before a separator,
    // where an escape is easiest to misread.
    const Case cases[] = {
        {"Ann", "42", "Hanoi - Vietnam", "vn.png"},
        {"Ann", "42", "Hanoi - Vietnam", ""},
        {"x:123", "42", "Berlin", ""},
        {"a:b:c:d:e", "42", "", "us.png"},
        {"back\\slash\\:", "42", "Lyon - France", ""},
        {"Lena|Berlin", "42", "x:y", "de.png"},
        {"<size=400>Eve</b>", "42", "<color=red>Paris", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeaderBoard record;
        record.setScore(12345);
        record.setDisplayName(c.name);
        record.setUserId(c.userId);
        record.setLocation(c.location);
        if (!c.flag.empty()) record.setFlag(c.flag);
        const std::string text = LeaderManager::entryText(record);
        const auto fields = LeaderManager::entryFields(text);
        // Without a flag the entry ends after the location, so it has four fields and not an empty
        // fifth. The count is asserted because the lines below index into the list.
        ASSERT_EQ(fields.size(), c.flag.empty() ? 4u : 5u) << text;
        EXPECT_EQ(fields[0], "12345");
        EXPECT_EQ(fields[1], c.name);
        EXPECT_EQ(fields[2], c.userId);
        EXPECT_EQ(fields[3], c.location);
        if (!c.flag.empty()) {
            EXPECT_EQ(fields[4], c.flag);
        }
    }
    // Entries written before escapes read as they always did, a "\" before any other letter included.
    EXPECT_EQ(LeaderManager::entryFields("5:Ann:7:Hanoi - Vietnam:vn.png"),
              (std::vector<std::string>{"5", "Ann", "7", "Hanoi - Vietnam", "vn.png"}));
    EXPECT_EQ(LeaderManager::entryFields("5:A\\b:7:L"), (std::vector<std::string>{"5", "A\\b", "7", "L"}));
}

// Puts player text between real tags, a bold pair before and a size change after, and checks that
// only the real tags act. "<size=400>" must not enlarge the first run, and "</size>" or "</b>"
// must not close anything.
TEST(TextMarkup, EscapedTextShowsAsTypedBetweenTags) {
    Text text;
    for (const std::string typed : {"<size=400>Eve", "<b>x</b>", "</size>", "<lt>", "a < b > c", "<"}) {
        text.text = Utils::BoldText(Text::escapeMarkup(typed)) + Utils::ResizeText(" from ", 30);
        EXPECT_EQ(text.shownText(), typed + " from ");
        // front() and back() need at least one run. The first run holds the typed text in bold at
        // the default size, the last holds " from " at 30.
        const auto runs = text.runs();
        ASSERT_FALSE(runs.empty());
        EXPECT_TRUE(runs.front().bold) << typed;
        EXPECT_EQ(runs.front().size, text.fontSize) << typed;
        EXPECT_EQ(runs.back().size, 30) << typed;
    }
}

// The target is measured from the top of the list: place 50 of 100 gives (50 - 1) / 100 = 0.49.
// Places close to an end give a value just past it, -0.001 or 1.001, so that the list ends up
// fully at that end.
TEST(LeaderScroll, TargetsKeepTheOwnRowInSight) {
    EXPECT_FLOAT_EQ(LeaderManager::scrollTarget(2, 100), -0.001f);
    EXPECT_FLOAT_EQ(LeaderManager::scrollTarget(3, 100), -0.001f);
    EXPECT_FLOAT_EQ(LeaderManager::scrollTarget(50, 100), 0.49f);
    EXPECT_FLOAT_EQ(LeaderManager::scrollTarget(98, 100), 1.001f);
    // Groups of three digits get a comma, and 999 stays without one. INT64_MIN is the edge case:
    // its positive counterpart does not fit in int64_t, so formatting by negating the number first
    // would overflow.
    EXPECT_EQ(Utils::FormatN0(12345), "12,345");
    EXPECT_EQ(Utils::FormatN0(0), "0");
    EXPECT_EQ(Utils::FormatN0(999), "999");
    EXPECT_EQ(Utils::FormatN0(-1234567), "-1,234,567");
    EXPECT_EQ(Utils::FormatN0(INT64_MIN), "-9,223,372,036,854,775,808");
}

// ---- the screen

class LeaderScreen : public ShellFixture {
protected:
    // The base fixture is set up before the settings are written, and the settings are written
    // before a screen opens. "me" is the id that cache() and download() give to the player's
    // entry, and "Mine" is the nickname expected on an own row without a name.
    void SetUp() override {
        ShellFixture::SetUp();
        Settings& s = Settings::instance();
        s.setString(Keys::myId, "me");
        s.setString(Keys::playerName, "Mine");
        s.save();
    }
    // Opens the screen over a fresh menu.
    LeaderManager& open() {
        // Whatever the screen should find in the settings, such as cached lists or the block's
        // head and tail, has to be written before this call.
        load("Menu");
        openLeaderboard();
        frame();
        LeaderManager* screen = LeaderManager::Instance();
        EXPECT_NE(screen, nullptr);
        return *screen;
    }
    // Writes a cached list as the screen reads it: one string per place and a count. Place 5 of
    // the top list is stored under "Top5" as "4995:P5:u5:Hanoi - Vietnam", the count under
    // "leadersTopCount". No rank is stored. With mine at 0 no entry belongs to the player.
    static void cache(TypeLeader t, int count, int mine = 0) {
        Settings& s = Settings::instance();
        const std::string list = leaderTypeName(t);
        for (int i = 1; i <= count; ++i) {
            const std::string id = i == mine ? "me" : "u" + std::to_string(i);
            s.setString(list + std::to_string(i),
                        std::to_string(5000 - i) + ":P" + std::to_string(i) + ":" + id + ":Hanoi - Vietnam");
        }
        s.setInt("leaders" + list + "Count", count);
        s.save();
    }
    // A download of `count` entries, keyed from 1, the own one at `mine`.
    static LeaderMap download(int count, int mine = 0, int64_t firstRank = 1, int64_t scoreShift = 0) {
        // Each call builds new records, so a test can change one download without touching the
        // records of another. Scores match those of cache(), 5000 less the key, and ranks run on
        // from firstRank.
        LeaderMap map;
        for (int key = 1; key <= count; ++key) {
            auto record = std::make_shared<LeaderBoard>();
            record->setUserId(key == mine ? "me" : "u" + std::to_string(key));
            record->setRank(firstRank + key - 1);
            record->setDisplayName("P" + std::to_string(key));
            record->setScore(5000 - key + scoreShift);
            record->setLocation("Hanoi - Vietnam");
            map[key] = record;
        }
        return map;
    }
    // activeSelf asks the row itself and not its parents, so rows left on inside a hidden list
    // would still be counted.
    static int shownRows(const LeaderManager& screen, TypeLeader t) {
        int n = 0;
        for (const auto& row : screen.rankObject[static_cast<size_t>(t)])
            if (row && row->activeSelf()) ++n;
        return n;
    }
    // Keys start at 1 and the pool at index 0. The key has to be at least 1, since 0 would turn
    // into a huge unsigned index.
    static SceneObject& row(const LeaderManager& screen, TypeLeader t, int key) {
        return *screen.rankObject[static_cast<size_t>(t)][static_cast<size_t>(key - 1)].get();
    }
    // Gives the text without its tags, as the player sees it. The child has to exist and carry a
    // Text.
    static std::string shown(SceneObject& row, const char* child) {
        return row.FindChild(child)->GetComponent<Text>()->shownText();
    }
};

// Nothing is cached here, so both lists stay hidden, the notice shows and the range falls back to
// the first hundred.
TEST_F(LeaderScreen, AFirstRunShowsTheOfflineNoticeAndTheFirstHundred) {
    LeaderManager& screen = open();
    EXPECT_EQ(screen.myRankRange->text, "(1-100)");
    EXPECT_TRUE(screen.connectRequirement->activeSelf());
    EXPECT_EQ(screen.OfflineText->text, "Please make sure you are connected to the internet.");
    EXPECT_EQ(screen.TitleText->text, "High Score");
    EXPECT_EQ(screen.MyRankText->text, "Your");
    EXPECT_EQ(screen.TopText->text, "Top");
    EXPECT_FALSE(screen.contentGrid[0]->activeSelf());
    EXPECT_FALSE(screen.contentGrid[1]->activeSelf());
    // The pools are there all the same, hidden.
    EXPECT_EQ(screen.rankObject[0].size(), 101u);
    EXPECT_EQ(screen.rankObject[1].size(), 101u);
    EXPECT_EQ(shownRows(screen, TypeLeader::Top), 0);
}

// Only the top list is cached. Its rows show, yet the notice stays up because the around-me list,
// loaded after it, is empty.
TEST_F(LeaderScreen, TheNoticeFollowsTheAroundMeCacheWhichLoadsLast) {
    cache(TypeLeader::Top, 50);
    LeaderManager& screen = open();
    EXPECT_TRUE(screen.connectRequirement->activeSelf());
    EXPECT_TRUE(screen.contentGrid[1]->activeSelf());
    EXPECT_EQ(shownRows(screen, TypeLeader::Top), 50);
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 7), "TextTen"), "P7 from Hanoi - Vietnam");
}

// Cached entries hold no rank, so the block's head supplies it: place 34 of a block from 201 is
// 201 + 34 - 1 = 234. The score is 5000 - 34 = 4966.
TEST_F(LeaderScreen, TheCacheShowsAtOnceWithTheBlocksRanksAndTheOwnRow) {
    cache(TypeLeader::MyRank, 100, 34);
    cache(TypeLeader::Top, 100);
    Settings::instance().setString("leadersMyRankHead", "201");
    Settings::instance().setString("leadersMyRankTail", "300");
    LeaderManager& screen = open();
    EXPECT_FALSE(screen.connectRequirement->activeSelf());
    EXPECT_EQ(screen.myRankRange->text, "(201-300)");
    SceneObject& own = row(screen, TypeLeader::MyRank, 34);
    EXPECT_EQ(shown(own, "MyRank"), "234");
    EXPECT_TRUE(own.GetComponent<Image>()->enabled);
    EXPECT_EQ(shown(own, "TextXu"), "4,966 (Your)");
    // The first places of the block are no medals: rank 201 is no gold.
    EXPECT_FALSE(row(screen, TypeLeader::MyRank, 1).FindChild("Icon")->activeSelf());
    EXPECT_TRUE(row(screen, TypeLeader::Top, 1).FindChild("Icon")->activeSelf());
    // After 0.7 s both lists scroll: the own row at place 34 of 100.
    run(0.8);
    // Place 34 of 100 has the target 33 / 100, and the scroll position counts from the bottom,
    // hence 1 - 0.33. The top list has no own row and goes to its start, position 1.
    EXPECT_NEAR(screen.listRankScroll[0]->verticalNormalizedPosition(), 1 - 0.33f, 1e-4);
    EXPECT_FLOAT_EQ(screen.listRankScroll[1]->verticalNormalizedPosition(), 1);
}

// The row objects are made when the screen opens and then reused: 2 lists of 101 rows make 202.
// Downloads of 100, 50 and 100 entries must only show and hide them.
TEST_F(LeaderScreen, RowsAreMadeOnceAndADownloadOfFewerHidesTheRest) {
    LeaderManager& screen = open();
    const auto countRows = [] {
        int n = 0;
        for (const auto& instance : Templates::liveInstances())
            if (instance.path == LeaderManager::kRowTemplate) ++n;
        return n;
    };
    EXPECT_EQ(countRows(), 202);
    // A copy of the handles, kept to compare object by object at the end. Equal counts alone would
    // not reveal rows destroyed and made anew.
    const std::vector<Handle<SceneObject>> pool = screen.rankObject[1];
    screen.LoadNew(download(100), TypeLeader::Top);
    EXPECT_EQ(shownRows(screen, TypeLeader::Top), 100);
    EXPECT_FALSE(screen.connectRequirement->activeSelf());
    // The shorter download must also shrink the map and the stored count, or places 51-100 would
    // come back from the cache at the next start.
    screen.LoadNew(download(50), TypeLeader::Top);
    EXPECT_EQ(shownRows(screen, TypeLeader::Top), 50);
    EXPECT_EQ(screen.leaders[1].size(), 50u);
    EXPECT_FALSE(row(screen, TypeLeader::Top, 51).activeSelf());
    EXPECT_EQ(Settings::instance().getInt("leadersTopCount"), 50);
    screen.LoadNew(download(100), TypeLeader::Top);
    EXPECT_EQ(shownRows(screen, TypeLeader::Top), 100);
    // Row 100 was hidden by the shorter list, so its text shows that it is bound again to the new
    // record.
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 100), "TextTen"), "P100 from Hanoi - Vietnam");
    EXPECT_EQ(countRows(), 202);
    for (size_t i = 0; i < pool.size(); ++i) EXPECT_EQ(pool[i].get(), screen.rankObject[1][i].get());
    // The content is as tall as the rows shown.
    EXPECT_NEAR(screen.contentGrid[1]->size().y, 100 * (screen.rowHeight + screen.rowGap) - screen.rowGap,
                0.01);
}

// Loads the same list twice with one score changed in between and finds out which texts were
// written again.
TEST_F(LeaderScreen, ADownloadChangesOnlyTheFieldsThatDiffer) {
    LeaderManager& screen = open();
    screen.LoadNew(download(100), TypeLeader::Top);
    // Marks written into the rows show which fields a second, equal download touches: none.
    for (int key : {2, 5}) {
        row(screen, TypeLeader::Top, key).FindChild("TextXu")->GetComponent<Text>()->text = "untouched";
        row(screen, TypeLeader::Top, key).FindChild("TextTen")->GetComponent<Text>()->text = "untouched";
    }
    LeaderMap next = download(100);
    // The one difference between the two downloads: the score at place 5 goes from 4995 to 777777.
    next[5]->setScore(777777);
    screen.LoadNew(next, TypeLeader::Top);
    // Place 2 is equal in both downloads, so its marks must survive. A row that is simply filled
    // again would lose them.
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 2), "TextXu"), "untouched");
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 2), "TextTen"), "untouched");
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 5), "TextXu"), "777,777");
    // The score's change sets the name line again, nothing else.
    EXPECT_EQ(shown(row(screen, TypeLeader::Top, 5), "TextTen"), "P5 from Hanoi - Vietnam");
    // The cache holds the new download.
    EXPECT_EQ(Settings::instance().getString("Top5"), "777777:P5:u5:Hanoi - Vietnam");
}

// Changes the fields of two bound records one at a time, the player's at place 4 and another at
// place 5, and checks that each row follows by itself, without another LoadNew.
TEST_F(LeaderScreen, TheRowBindingByChangeType) {
    LeaderManager& screen = open();
    screen.LoadNew(download(10, 4), TypeLeader::Top);
    // The records are taken from the screen's own map, since those are the ones the rows listen
    // to. _leaderOfMy must be the very same object and not an equal copy.
    const std::shared_ptr<LeaderBoard> own = screen.leaders[1].at(4);
    const std::shared_ptr<LeaderBoard> other = screen.leaders[1].at(5);
    SceneObject& ownRow = row(screen, TypeLeader::Top, 4);
    SceneObject& otherRow = row(screen, TypeLeader::Top, 5);
    EXPECT_EQ(screen._leaderOfMy, own);

    own->setScore(12345);
    other->setScore(12345);
    // Both rows get the same score, so the mark and the highlight are all that sets them apart.
    // shown() gives the text without tags; the raw text is checked as well for the markup of the
    // mark.
    EXPECT_EQ(shown(ownRow, "TextXu"), "12,345 (Your)");
    EXPECT_EQ(ownRow.FindChild("TextXu")->GetComponent<Text>()->text,
              "12,345<color=black><b> (Your)</b></color>");
    EXPECT_EQ(shown(otherRow, "TextXu"), "12,345");
    EXPECT_TRUE(ownRow.GetComponent<Image>()->enabled);
    EXPECT_FALSE(otherRow.GetComponent<Image>()->enabled);

    // Without a nickname: the player's own row shows the stored one, another player's a neutral one.
    own->setDisplayName("");
    other->setDisplayName("");
    EXPECT_EQ(shown(ownRow, "TextTen"), "Mine from Hanoi - Vietnam");
    EXPECT_EQ(shown(otherRow, "TextTen"), std::string(LeaderBoard::kNoNickname) + " from Hanoi - Vietnam");

    // Names and locations typed by players are shown as typed, at the row's own size.
    other->setDisplayName("<size=400>Eve");
    other->setLocation("<color=red>Paris</color>");
    const Text* line = otherRow.FindChild("TextTen")->GetComponent<Text>();
    EXPECT_EQ(line->shownText(), "<size=400>Eve from <color=red>Paris</color>");
    // A "<size=400>" that took effect would give a run larger than the font size. Smaller runs are
    // fine, as the row may shrink parts of the line.
    for (const Text::Run& run : line->runs()) EXPECT_LE(run.size, line->fontSize) << run.text;
    // Without a location the " from " goes too.
    other->setLocation("");
    EXPECT_EQ(line->shownText(), "<size=400>Eve");

    // The first three ranks show a medal in place of the number, so exactly one of Icon and MyRank
    // is active.
    for (const auto& [rank, medal] : std::vector<std::pair<int, const char*>>{
             {1, "Sprites/icon_rank_gd"}, {2, "Sprites/icon_rank_sr"}, {3, "Sprites/icon_rank_bn"}}) {
        other->setRank(rank);
        EXPECT_TRUE(otherRow.FindChild("Icon")->activeSelf());
        EXPECT_FALSE(otherRow.FindChild("MyRank")->activeSelf());
        EXPECT_EQ(otherRow.FindChild("Icon")->GetComponent<Image>()->sprite, TextureCache::get(medal));
    }
    // Past the third rank the number returns. It is printed without commas, unlike the score.
    other->setRank(1234567);
    EXPECT_FALSE(otherRow.FindChild("Icon")->activeSelf());
    EXPECT_EQ(shown(otherRow, "MyRank"), "1234567");

    // The flag: opaque with a picture, invisible without one.
    putFlag("de.png");
    other->setFlag("de.png");
    const Image* flag = otherRow.FindChild("Flag")->GetComponent<Image>();
    EXPECT_NE(flag->sprite, nullptr);
    EXPECT_FLOAT_EQ(flag->color.a, 1);
    // Taking the flag away only has to make the image transparent; the test leaves open whether
    // the old sprite stays.
    other->setFlag("");
    EXPECT_FLOAT_EQ(flag->color.a, 0);

    // A change of the user id moves the highlight and the mark.
    other->setUserId("me");
    // The score is still 12345 from above, so the added mark comes from the id alone.
    EXPECT_TRUE(otherRow.GetComponent<Image>()->enabled);
    EXPECT_EQ(shown(otherRow, "TextXu"), "12,345 (Your)");

    // takeRecent empties the log first, so the search sees only lines from the two calls that
    // follow. The unknown type "colour" has to be logged by name, and the text is compared letter
    // for letter.
    Log::takeRecent();
    other->l_LeaderChanged(LeaderEventArgs(5, "avatarID", TypeLeader::Top));
    other->l_LeaderChanged(LeaderEventArgs(5, "colour", TypeLeader::Top));
    const auto lines = Log::takeRecent();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Hanlder change leader failed with type: colour"),
              lines.end());
}

// Every LoadNew starts a new scroll towards the own row, and 0.8 s is enough for it to finish.
TEST_F(LeaderScreen, EachListScrollsToTheOwnRow) {
    LeaderManager& screen = open();
    struct Case {
        int place;
        float position;
    };
    // Place 50 gives 1 - 0.49 = 0.51. Places 2 and 98 have targets of -0.001 and 1.001, and the
    // position is held within the list, at 1 and 0.
    for (const Case c : {Case{2, 1.f}, Case{50, 0.51f}, Case{98, 0.f}}) {
        SCOPED_TRACE(c.place);
        screen.LoadNew(download(100, c.place), TypeLeader::Top);
        run(0.8);
        EXPECT_NEAR(screen.listRankScroll[1]->verticalNormalizedPosition(), c.position, 1e-4);
    }
    // The own row is in the viewport.
    SceneObject& viewport = screen.listRankScroll[1]->gameObject();
    // Uses the last case, place 98 at the very end of the list. The row's origin is taken to world
    // space because the row and the viewport have different parents.
    const Vec2 center = row(screen, TypeLeader::Top, 98).worldMatrix().apply({0, 0});
    EXPECT_TRUE(viewport.containsWorldPoint(center));
}

// One back press must do one thing: close the screen while it is open, and reach the menu only
// when it is closed. Closing hides the screen and does not destroy it, so opening it again finds
// the same object and rows.
TEST_F(LeaderScreen, TheBackKeyAndTheCloseButtonReturnToTheMenu) {
    LeaderManager& screen = open();
    EXPECT_TRUE(screen.gameObject().activeSelf());
    Engine::instance().queueInput({InputEvent::Type::Back, 0, {}, 0, 0});
    frame();
    EXPECT_FALSE(screen.gameObject().activeSelf());
    EXPECT_FALSE(exitFlowOpen()) << "the back key also started the exit flow";
    // Opened again, it is the same screen with the same rows.
    const SceneObject* firstRow = screen.rankObject[0][0].get();
    openLeaderboard();
    frame();
    EXPECT_EQ(LeaderManager::Instance(), &screen);
    EXPECT_EQ(screen.rankObject[0][0].get(), firstRow);
    press("ButtonCloseLeaderboard");
    EXPECT_FALSE(screen.gameObject().activeSelf());
    // With the screen closed the back key is the menu's again.
    Engine::instance().queueInput({InputEvent::Type::Back, 0, {}, 0, 0});
    frame();
    EXPECT_TRUE(exitFlowOpen());
}

// ---- the scroll view

class ScrollView : public LeaderScreen {
protected:
    // The list has no own row, so it settles at the top with offset 0. The wait lets the automatic
    // scroll after loading end first; otherwise it would move the list during a drag.
    ScrollRect& filled() {
        LeaderManager& screen = open();
        screen.LoadNew(download(100), TypeLeader::Top);
        run(0.8);
        return *screen.listRankScroll[1];
    }
    // A drag of the content by `units` of the viewport, in `moves` pointer moves one frame apart.
    void drag(ScrollRect& scroll, float units, int moves, bool hold) {
        // The distance is given in the viewport's own units and turned into screen points, so it
        // does not depend on the window's size. applyVector leaves out the translation, as a
        // distance needs. Positive units drag upwards, which moves further down the list.
        const Camera& camera = Camera::main();
        SceneObject& view = scroll.gameObject();
        const Vec2 start = view.worldMatrix().apply({0, 0});
        const Vec2 end = start + view.worldMatrix().applyVector({0, units});
        Engine::instance().queueInput({InputEvent::Type::PointerDown, 0, camera.worldToScreen(start), 0, 0});
        frame();
        // One move per frame makes the speed depend on the number of moves: 300 units in 10 moves
        // are 30 a frame, in 5 moves 60 a frame.
        for (int i = 1; i <= moves; ++i) {
            const Vec2 at = start + (end - start) * (static_cast<float>(i) / static_cast<float>(moves));
            Engine::instance().queueInput({InputEvent::Type::PointerMove, 0, camera.worldToScreen(at), 0, 0});
            frame();
        }
        // Holding repeats the end point for 20 frames, so the measured speed dies down before the
        // release and no glide follows.
        for (int i = 0; hold && i < 20; ++i) {
            Engine::instance().queueInput(
                {InputEvent::Type::PointerMove, 0, camera.worldToScreen(end), 0, 0});
            frame();
        }
        Engine::instance().queueInput({InputEvent::Type::PointerUp, 0, camera.worldToScreen(end), 0, 0});
        frame();
    }
};

// Compares a drag held before its release with one let go while moving. The first must stay where
// it was put, the second must glide on and come to a full stop.
TEST_F(ScrollView, ADragFollowsThePointerAndAFlingGlidesThenStops) {
    ScrollRect& scroll = filled();
    // Two drags of 300 and the glide need this much room. With less, the end of the list would
    // stop the glide instead of its own slowing down.
    ASSERT_GT(scroll.maxOffset(), 1000);
    drag(scroll, 300, 10, true);
    EXPECT_NEAR(scroll.offset(), 300, 1);
    EXPECT_LT(std::fabs(scroll.velocity()), 100);
    run(0.5);
    EXPECT_NEAR(scroll.offset(), 300, 20) << "a held drag glides on";

    drag(scroll, 300, 5, false);
    const float released = scroll.offset();
    EXPECT_GT(scroll.velocity(), 1000);
    run(0.3);
    const float gliding = scroll.offset();
    EXPECT_GT(gliding, released + 100);
    run(4);
    // The speed must be exactly 0 and not merely small, or the offset would go on creeping and
    // differ half a second later.
    EXPECT_EQ(scroll.velocity(), 0);
    const float stopped = scroll.offset();
    run(0.5);
    EXPECT_EQ(scroll.offset(), stopped);
}

TEST_F(ScrollView, AnEdgeGivesWayElasticallyAndSpringsBack) {
    ScrollRect& scroll = filled();
    EXPECT_EQ(scroll.offset(), 0);
    // Dragging down at the top: the content follows part of the way.
    const Camera& camera = Camera::main();
    // The events are queued by hand because drag() releases the pointer at its end, and here the
    // offset has to be read while the pointer is still down.
    SceneObject& view = scroll.gameObject();
    const Vec2 start = view.worldMatrix().apply({0, 0});
    const Vec2 end = start + view.worldMatrix().applyVector({0, -300});
    Engine::instance().queueInput({InputEvent::Type::PointerDown, 0, camera.worldToScreen(start), 0, 0});
    frame();
    Engine::instance().queueInput({InputEvent::Type::PointerMove, 0, camera.worldToScreen(end), 0, 0});
    frame();
    // A stiff edge would leave the offset at 0 and a free one would give the full -300. Anything
    // clearly between them shows the elastic pull.
    EXPECT_LT(scroll.offset(), -20);
    EXPECT_GT(scroll.offset(), -300);
    Engine::instance().queueInput({InputEvent::Type::PointerUp, 0, camera.worldToScreen(end), 0, 0});
    frame();
    run(1);
    // The spring has to land on 0 exactly, which the position of 1 then confirms as the top.
    EXPECT_EQ(scroll.offset(), 0);
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 1);
}

// A negative wheel step raises the offset. Unlike a drag, the wheel does not stretch past an end:
// 10 steps back from 3 stop at 0, and 1000 steps down stop at the largest offset.
TEST_F(ScrollView, TheWheelMovesByStepsAndStopsAtTheEnds) {
    ScrollRect& scroll = filled();
    // The wheel event carries a pointer position, which has to lie over the list to reach it.
    const Vec2 at = Camera::main().worldToScreen(scroll.gameObject().worldMatrix().apply({0, 0}));
    Engine::instance().queueInput(
        {InputEvent::Type::Wheel, 0, at, 0, -3});  // towards the user: down the list
    frame();
    EXPECT_FLOAT_EQ(scroll.offset(), 3 * scroll.scrollSensitivity);
    Engine::instance().queueInput({InputEvent::Type::Wheel, 0, at, 0, 10});
    frame();
    EXPECT_FLOAT_EQ(scroll.offset(), 0);
    Engine::instance().queueInput({InputEvent::Type::Wheel, 0, at, 0, -1000});
    frame();
    EXPECT_FLOAT_EQ(scroll.offset(), scroll.maxOffset());
    EXPECT_FLOAT_EQ(scroll.verticalNormalizedPosition(), 0);
}

// Rows scrolled out of the frame still exist as objects, so a press on whatever lies above the
// list must not reach them.
TEST_F(ScrollView, RowsOutsideTheFrameAreNeitherHitNorDrawn) {
    ScrollRect& scroll = filled();
    SceneObject& view = scroll.gameObject();
    const Rect frameRect = view.localRect();
    // A point just above the frame, where row content lies once the list is scrolled down a little.
    scroll.setVerticalNormalizedPosition(0.5f);
    frame();
    // Ten units above the frame's top edge, in the viewport's own coordinates. At half way down
    // there are rows beyond the edge, so a hit there would be possible without clipping.
    const Vec2 above = view.worldMatrix().apply({0, frameRect.y + frameRect.h + 10});
    const Vec2 screenAbove = Camera::main().worldToScreen(above);
    // raycastAll looks at everything under the point, so a row hidden behind another object would
    // be found too.
    for (SceneObject* hit : EventSystem::current().raycastAll(screenAbove))
        EXPECT_FALSE(hit->isDescendantOf(scroll.content)) << hit->name;
    const Vec2 inside = Camera::main().worldToScreen(view.worldMatrix().apply({0, 0}));
    // The counterpart: inside the frame the list must still be hit, so the clipping cannot pass by
    // simply switching all hits off.
    SceneObject* hit = EventSystem::current().raycast(inside);
    ASSERT_NE(hit, nullptr);
    EXPECT_TRUE(hit == &view || hit->isDescendantOf(&view));
}

}  // namespace
}  // namespace cascade::test
