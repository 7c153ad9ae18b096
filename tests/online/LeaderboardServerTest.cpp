// The leaderboard screen in process against a real cascade-server holding a few hundred players: the cache
// shown at once and replaced by the download, the player's own row at several ranks, nicknames with markup,
// a flag fetched once for many rows, and the cache shown again without a network.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "BoardFiller.h"
#include "OnlineFixture.h"
#include "RealServer.h"
#include "common/SettingsKeys.h"
#include "common/Utils.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LeaderManager.h"
#include "platform/BackendClient.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "scenes/Scenes.h"

namespace cascade::test {
namespace {

constexpr int kFillers = 250;  // with the player, 251 on the board

// Filler i ranks i + 1 among the fillers; the first ten show the flag vn.png, the first one has markup in
// its nickname.
int64_t fillerScore(int i) {
    return 10000 - 10 * static_cast<int64_t>(i);
}
std::string fillerName(int i) {
    if (i == 0) return "<size=400>Eve|Hanoi|Vietnam|vn.png";
    if (i < 10) return "F" + std::to_string(i) + "|Hanoi|Vietnam|vn.png";
    return "F" + std::to_string(i) + "||Germany|";
}

class LeaderboardServerTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        std::filesystem::create_directories(dir_ / "server");
        std::ofstream(dir_ / "server" / "config.json") << fillableServerConfig();
        server_ = std::make_unique<RealServer>(
            dir_ / "server",
            std::vector<std::string>{"--config", (dir_ / "server" / "config.json").string()});
        useServer(server_->url());
    }
    void TearDown() override {
        OnlineFixture::TearDown();
        server_.reset();
    }
    unsigned short port() const { return static_cast<unsigned short>(std::stoi(server_->url().substr(17))); }

    // The player's first run: registered, with a nickname.
    void signUp() {
        Settings::instance().setString(Keys::playerName, "Me");
        Settings::instance().save();
        openMenu();
        ASSERT_TRUE(runUntil([] { return !Settings::instance().getString(Keys::myId).empty(); }));
    }
    // The score that puts the player at `rank` (from 1) among the fillers.
    static void rankAt(int rank) {
        Settings::instance().setLong(Keys::score, fillerScore(rank - 1) + 5);
        Settings::instance().save();
    }
    // A fresh menu, the screen opened, both lists downloaded and applied.
    LeaderManager& openAndDownload() {
        Settings::instance().setInt("leadersMyRankCount", 0);
        Settings::instance().setInt("leadersTopCount", 0);
        Settings::instance().save();
        openMenu();
        runUntil([] { return BackendClient::instance().authenticated(); });
        openLeaderboard();
        frame();
        LeaderManager* screen = LeaderManager::Instance();
        EXPECT_NE(screen, nullptr);
        const std::string me = setting(Keys::myId);
        EXPECT_TRUE(runUntil([&] {
            bool mine = false;
            for (const auto& [key, record] : screen->leaders[0]) mine = mine || record->UserId() == me;
            return mine && screen->leaders[1].size() == 100 &&
                   BackendClient::instance().requestsInFlight() == 0;
        }));
        run(0.8);  // the scroll after 0.7 s of game time, however long those frames take to run
        return *screen;
    }
    static SceneObject* ownRow(const LeaderManager& screen, TypeLeader t) {
        const std::string me = setting(Keys::myId);
        SceneObject* found = nullptr;
        for (const auto& [key, record] : screen.leaders[static_cast<size_t>(t)]) {
            SceneObject* row = record->MyObject.get();
            const bool highlighted =
                row != nullptr && row->activeSelf() && row->GetComponent<Image>()->enabled;
            EXPECT_EQ(highlighted, record->UserId() == me) << "key " << key;
            if (highlighted) found = row;
        }
        return found;
    }
    static std::string shown(const SceneObject& row, const char* child) {
        return row.FindChild(child)->GetComponent<Text>()->shownText();
    }

    std::unique_ptr<RealServer> server_;
};

TEST_F(LeaderboardServerTest, TheOwnRowIsFoundAndHighlightedAtEveryRank) {
    fillBoard(port(), kFillers, fillerScore, fillerName);
    signUp();
    struct Case {
        int rank;
        const char* range;
        int place, shownAroundMe;
        bool inTop;
    };
    const Case cases[] = {
        {251, "(201-251)", 51, 51, false},   // the last rank: a short block
        {180, "(101-200)", 80, 100, false},  // places 76 to 100 of a block were hidden with a centred window
        {100, "(1-100)", 100, 100, true},
        {5, "(1-100)", 5, 100, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rank);
        rankAt(c.rank);
        LeaderManager& screen = openAndDownload();
        EXPECT_EQ(screen.myRankRange->text, c.range);
        SceneObject* mine = ownRow(screen, TypeLeader::MyRank);
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine, screen.rankObject[0][static_cast<size_t>(c.place - 1)].get());
        EXPECT_EQ(shown(*mine, "MyRank"), std::to_string(c.rank));  // the real rank, not the place
        EXPECT_EQ(shown(*mine, "TextXu"), Utils::FormatN0(fillerScore(c.rank - 1) + 5) + " (Your)");
        EXPECT_EQ(shown(*mine, "TextTen").substr(0, 8), "Me from ");
        int shownRows = 0;
        for (const auto& row : screen.rankObject[0])
            if (row->activeSelf()) ++shownRows;
        EXPECT_EQ(shownRows, c.shownAroundMe);
        EXPECT_EQ(ownRow(screen, TypeLeader::Top) != nullptr, c.inTop);
        // The own row is in sight in the around-me list.
        SceneObject& view = screen.listRankScroll[0]->gameObject();
        EXPECT_TRUE(view.containsWorldPoint(mine->worldMatrix().apply({0, 0})))
            << "scroll " << screen.listRankScroll[0]->verticalNormalizedPosition();
        // The cache holds the download.
        EXPECT_EQ(Settings::instance().getInt("leadersMyRankCount"), c.shownAroundMe);
        EXPECT_EQ(Settings::instance().getInt("leadersTopCount"), 100);
    }
}

TEST_F(LeaderboardServerTest, TheCacheShowsAtOnceTheDownloadReplacesItAndOfflineItShowsAgain) {
    fillBoard(port(), 120, fillerScore, fillerName);
    signUp();
    rankAt(50);
    // A cache from an earlier download.
    Settings& s = Settings::instance();
    s.setString("Top1", "1:Stale:999:Nowhere");
    s.setInt("leadersTopCount", 1);
    s.save();
    openMenu();
    runUntil([] { return BackendClient::instance().authenticated(); });
    openLeaderboard();
    frame();
    LeaderManager* screen = LeaderManager::Instance();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(shown(*screen->rankObject[1][0], "TextTen"), "Stale from Nowhere");
    EXPECT_TRUE(screen->connectRequirement->activeSelf());  // nothing cached around the player
    ASSERT_TRUE(
        runUntil([&] { return screen->leaders[1].size() == 100 && screen->leaders[0].size() == 100; }));
    runUntil([] { return BackendClient::instance().requestsInFlight() == 0; });
    EXPECT_FALSE(screen->connectRequirement->activeSelf());
    // Markup typed into a nickname shows as typed.
    SceneObject& first = *screen->rankObject[1][0];
    EXPECT_EQ(shown(first, "TextTen"), "<size=400>Eve from Hanoi - Vietnam");
    const std::vector<std::string> cached = LeaderManager::entryFields(s.getString("Top1"));
    // The entry names its flag only when the file was here at the download: the other list's rows may have
    // fetched it first.
    ASSERT_TRUE(cached.size() == 4u || (cached.size() == 5u && cached[4] == "vn.png")) << s.getString("Top1");
    EXPECT_EQ(cached[0], "10000");
    EXPECT_EQ(cached[1], "<size=400>Eve");
    EXPECT_EQ(cached[3], "Hanoi - Vietnam");
    EXPECT_EQ(shown(*screen->rankObject[1][11], "TextTen"), "F11 from Germany");

    // Ten rows want vn.png, which is not here yet: it is fetched once and then shown by all of them.
    const std::string flagLink = server_->url() + "/flags/vn.png";
    ASSERT_TRUE(runUntil([] { return FlagFiles::CheckExistFile(FlagFiles::PathFlag(), "vn.png"); }));
    runFor(0.2);
    EXPECT_EQ(std::count(deviceLog_.begin(), deviceLog_.end(), flagLink), 1);
    for (int key = 1; key <= 10; ++key) {
        const SceneObject& row = *screen->rankObject[1][static_cast<size_t>(key - 1)];
        const Image* flag = row.FindChild("Flag")->GetComponent<Image>();
        EXPECT_TRUE(flag->sprite && flag->color.a > 0) << "row " << key;
    }
    EXPECT_EQ(screen->rankObject[1][0]->FindChild("Flag")->GetComponent<Image>()->sprite,
              screen->rankObject[1][1]->FindChild("Flag")->GetComponent<Image>()->sprite);

    // Without a network the next screen shows the last download at once.
    const std::string top5 = shown(*screen->rankObject[1][4], "TextTen");
    useServer("http://127.0.0.1:9");
    openMenu();
    openLeaderboard();
    frame();
    screen = LeaderManager::Instance();
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->connectRequirement->activeSelf());
    EXPECT_EQ(shown(*screen->rankObject[1][4], "TextTen"), top5);
    EXPECT_NE(ownRow(*screen, TypeLeader::MyRank), nullptr);
    EXPECT_EQ(screen->myRankRange->text, "(1-100)");
    runFor(1);
    EXPECT_EQ(shown(*screen->rankObject[1][4], "TextTen"), top5);
}

TEST_F(LeaderboardServerTest, SignedOutTheRefreshWaitsInTheOneSignInSlotSoOnlyTheLastListFollows) {
    fillBoard(port(), 120, fillerScore, fillerName);
    signUp();
    // A new session: signed out, nobody signing in.
    useServer(server_->url());
    ASSERT_TRUE(runUntil([] { return BackendClient::instance().available(); }));
    ASSERT_FALSE(BackendClient::instance().authenticated());
    openLeaderboard();
    frame();
    LeaderManager* screen = LeaderManager::Instance();
    ASSERT_NE(screen, nullptr);
    runFor(0.3);              // the screen's own upload fails: not signed in
    screen->SyncAllLeader();  // MyRank, then Top: the second takes the slot
    runFor(0.3);
    EXPECT_TRUE(screen->leaders[0].empty());
    EXPECT_TRUE(screen->leaders[1].empty());
    BackendManager::Instance()->PlayerAuthentication({}, false);
    ASSERT_TRUE(runUntil([&] { return screen->leaders[1].size() == 100; }));
    runUntil([] { return BackendClient::instance().requestsInFlight() == 0; });
    EXPECT_TRUE(screen->leaders[0].empty()) << "the around-me retry was replaced by the top one";
    // The retry stays in the slot: the next sign-in report fetches the top list again.
    Settings::instance().setString("Top1", "");
    BackendManager::Instance()->PlayerAuthentication({}, false);
    ASSERT_TRUE(runUntil([] { return !Settings::instance().getString("Top1").empty(); }));
}

}  // namespace
}  // namespace cascade::test
