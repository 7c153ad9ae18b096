// The client against a server that misbehaves: refused connections, garbage, cut-off bodies, server
// faults, answers slower than the time-out, wrong content types, bad flag pictures and flag names. Nothing
// may crash or hang, frames keep coming, stored settings stay as they were (or are wholly written), and no
// file appears outside "Flags".
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>

#include "OnlineFixture.h"
#include "StandInServer.h"
#include "common/SettingsKeys.h"
#include "online/BackendManager.h"
#include "online/FlagFiles.h"
#include "online/LocationFromIP.h"
#include "platform/BackendClient.h"
#include "platform/CurlTransport.h"
#include "platform/Settings.h"

namespace cascade::test {
namespace {

using Reply = StandInServer::Reply;

// Encodes a one-colour picture by way of a temporary file, giving the handlers real PNG bytes to
// send. The process id in the name keeps test processes running side by side apart.
std::string pngBytes(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(surface, nullptr, 0xFF3366CC);
    const auto file =
        std::filesystem::temp_directory_path() / ("cascade-stand-in-" + std::to_string(getpid()) + ".png");
    IMG_SavePNG(surface, file.string().c_str());
    SDL_FreeSurface(surface);
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(file);
    return bytes;
}

// Puts the fixture on a transport with short time-outs and gives the tests a known starting state:
// fixed settings, and a file listing to compare before and after. Each case then needs only its
// reply and the values expected afterwards.
class StandInServerTest : public OnlineFixture {
protected:
    void SetUp() override {
        OnlineFixture::SetUp();
        // Short time-outs, so a slow answer is given up on within the test.
        HttpSettings quick;
        quick.connectTimeoutMs = 300;
        // Replies held back for 3 s are far beyond this 0.8 s, yet giving up on them fits easily
        // into the 5 s the tests wait.
        quick.totalTimeoutMs = 800;
        Http::setTransport(std::make_unique<CurlTransport>(quick));
    }
    void TearDown() override {
        // The scenes and the client go down first, while the transport they use is still in place.
        OnlineFixture::TearDown();
        Http::setTransport(nullptr);
    }
    // Every file under the data folder, relative to it.
    std::set<std::string> files() const {
        std::set<std::string> out;
        // Directories are skipped, so an empty "Flags" folder doesn't show up as a difference.
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_))
            if (entry.is_regular_file()) out.insert(std::filesystem::relative(entry.path(), dir_).string());
        return out;
    }
    // Both counts can also be zero before anything has been sent, so the menu tests ask for some
    // frames as well.
    static bool idle() {
        return Http::transport().inFlight() == 0 && BackendClient::instance().requestsInFlight() == 0;
    }
    // Stored values that a broken server must not change.
    static void storeKnownValues() {
        // These values differ from those in the answers, so an unwanted write shows: the id is 41
        // here and 77 in a good session. The location answer's key is removed, so its presence
        // later means that one was stored.
        Settings& s = Settings::instance();
        s.setBool(Keys::play_again, true);
        s.setString(Keys::playerName, "Ann");
        s.setString(Keys::myId, "41");
        s.setString(Keys::nowVersionAndroid, "1.2.3");
        s.setString(Keys::nowVersionIOS, "1.2.2");
        s.setString(Keys::newFeatures, "Old news");
        s.setString(Keys::country, "Vietnam");
        s.setString(Keys::city, "Hanoi");
        s.setString(Keys::flag, "vn.png");
        s.deleteKey(Keys::infoUser);
        s.save();
    }
};

// Each case gets its own server and a newly loaded menu, whose start-up requests meet the broken
// reply. The settings, the files and the frame times are then compared with what was there before.
TEST_F(StandInServerTest, ABrokenServerChangesNothingStoredAndFramesKeepComing) {
    struct Case {
        const char* name;
        Reply broken;
        bool signInBroken;      // the sign-in gets the broken answer too (otherwise it succeeds)
        bool infoUser = false;  // a 2xx JSON object is a location answer, stored even without usable fields
    };
    // The head promises 200 bytes but only 15 follow before the connection closes, so the transfer
    // ends short.
    const std::string cut =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 200\r\n\r\n{\"scriptData\":{";
    // Where the sign-in works, the broken reply hits the requests other than the health check and
    // sign-in. The text/html case carries a readable version "9" that must still not be stored.
    // The wrongly shaped object is the one case that leaves a stored location answer, being a JSON
    // object with status 200.
    const Case cases[] = {
        {"garbage bytes", {"\x01\x02 not http at all \xff\xfe\r\n\r\n", 0}, true},
        {"a cut-off body", {cut, 0}, false},
        {"a cut-off sign-in", {cut, 0}, true},
        {"a server fault", StandInServer::answer(500, "<html>oops</html>", "text/html"), false},
        {"a fault without an error object", StandInServer::answer(500, "{}"), true},
        {"an answer slower than the time-out", {StandInServer::answer(200, "{}").raw, 3}, true},
        {"a wrong content type",
         StandInServer::answer(200, R"({"scriptData":{"nowVersionAndroid":"9"}})", "text/html"), false},
        {"JSON that is not an object", StandInServer::answer(200, "[1,2]"), false},
        {"an empty answer", {"", 0}, true},
        {"objects of the wrong shape",
         StandInServer::answer(200, R"({"status":5,"userId":7,"authToken":[],"scriptData":3,"error":"x"})"),
         true, true},
        {"an error of the wrong shape", StandInServer::answer(401, R"({"error":{"DETAILS":42}})"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKnownValues();
        StandInServer server([&](const std::string&, const std::string& path) -> Reply {
            if (path == "/health" && !c.signInBroken) return StandInServer::answer(200, R"({"status":"ok"})");
            if (path == "/auth/authenticate" && !c.signInBroken) return StandInServer::session();
            return c.broken;
        });
        useServer(server.url());
        const std::set<std::string> before = files();
        openMenu();
        // Both figures add up over runUntil calls. Left as they were, the frame condition would
        // hold at once from the second case on, and a slow frame would be blamed on later cases.
        frames_ = 0;
        longestFrame_ = {};
        EXPECT_TRUE(runUntil([&] { return frames_ > 10 && idle(); }, 5))
            << "every request ends within its time-out";
        EXPECT_GT(frames_, 10);
        // A frame that waited for the slow reply would last until the 0.8 s time-out, eight times
        // this bound.
        EXPECT_LT(longestFrame_.count(), 0.1) << "no frame waits for the network";
        const Settings& s = Settings::instance();
        // The id is the one known value that a good sign-in is meant to replace.
        EXPECT_EQ(s.getString(Keys::myId), c.signInBroken ? "41" : "77");
        for (const auto& [key, value] :
             std::vector<std::pair<const char*, const char*>>{{Keys::nowVersionAndroid, "1.2.3"},
                                                              {Keys::nowVersionIOS, "1.2.2"},
                                                              {Keys::newFeatures, "Old news"},
                                                              {Keys::country, "Vietnam"},
                                                              {Keys::city, "Hanoi"},
                                                              {Keys::flag, "vn.png"}})
            EXPECT_EQ(s.getString(key), value) << key;
        EXPECT_EQ(s.hasKey(Keys::infoUser), c.infoUser);
        EXPECT_FALSE(loggedPrefix("Error: A main-thread action failed"))
            << "every answer is checked before use";
        if (!c.signInBroken) {
            EXPECT_TRUE(loggedPrefix("Error Posting Score...")) << "the failed upload is logged";
        }
        // New files are accepted under "Flags" only; any other must have been there before the
        // menu was loaded.
        for (const auto& file : files())
            EXPECT_TRUE(before.count(file) || file.rfind("Flags/", 0) == 0) << file;
    }
}

// The known values are stored first, so that a failed location lookup or sign-in would show if it
// overwrote them.
TEST_F(StandInServerTest, ARefusedConnectionMarksTheClientUnavailableAndStoresNothing) {
    storeKnownValues();
    int port = 0;
    {
        // Started only to learn a free port: at the end of the block the server is gone and its
        // port refuses connections. The number is read after the last colon of the address.
        StandInServer closed([](const std::string&, const std::string&) { return Reply{}; });
        port = std::stoi(closed.url().substr(closed.url().rfind(':') + 1));
    }
    useServer("http://127.0.0.1:" + std::to_string(port));
    int reports = 0;
    // Set before the menu loads, so the first report isn't missed. The test asks for at least one,
    // as the number of attempts is not its concern.
    BackendClient::instance().setAvailabilityListener([&](bool) { ++reports; });
    openMenu();
    EXPECT_TRUE(runUntil([&] { return frames_ > 10 && idle(); }, 5));
    EXPECT_FALSE(BackendClient::instance().available());
    EXPECT_FALSE(BackendClient::instance().authenticated());
    EXPECT_GE(reports, 1);
    EXPECT_EQ(Settings::instance().getString(Keys::myId), "41");
    EXPECT_EQ(Settings::instance().getString(Keys::country), "Vietnam");
}

// No known values are stored here, so the defaults can only come from the run itself.
TEST_F(StandInServerTest, AFirstRunWithoutAServerStoresTheDefaultLocation) {
    useServer("http://127.0.0.1:9");
    openMenu();
    // The location lookup is a coroutine, so finished requests are not enough: the routines must
    // have ended too before the settings are read.
    EXPECT_TRUE(runUntil([&] { return frames_ > 5 && idle() && RoutineRunner::count() == 0; }, 5));
    const Settings& s = Settings::instance();
    EXPECT_EQ(s.getString(Keys::country), "Earth");
    // The trailing space is part of the stored value.
    EXPECT_EQ(s.getString(Keys::city), "Ruins ");
    EXPECT_EQ(s.getString(Keys::flag), "vn.png");
    EXPECT_FALSE(s.hasKey(Keys::infoUser));
    // The key must be missing altogether; an empty id would fail here.
    EXPECT_FALSE(s.hasKey(Keys::myId));
    EXPECT_TRUE(s.getBool(Keys::play_again));
}

TEST_F(StandInServerTest, TheVersionAnswerIsStoredInOrderAndAnAnswerWithoutScriptDataStillCountsAsDone) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> stored;  // Android, iOS, features after the answer
        bool success, failure;
        const char* logLine;
    };
    // Storing is not all or nothing: with only the Android version in the answer, "3.0" replaces
    // "1.2.3" while "1.2.2" and "Old news" stay. An answer without script data changes nothing but
    // still reports success, whereas an error answer reports failure.
    const Case cases[] = {
        {"all three",
         StandInServer::answer(
             200,
             R"({"scriptData":{"nowVersionAndroid":"2.0.1","nowVersionIOS":"2.0.0","newFeatures":"Faster dealing"}})"),
         {"2.0.1", "2.0.0", "Faster dealing"},
         true,
         false,
         "Now Version features: Faster dealing"},
        {"no script data",
         StandInServer::answer(200, "{}"),
         {"1.2.3", "1.2.2", "Old news"},
         true,
         false,
         "Error format version: "},
        {"only the first",
         StandInServer::answer(200, R"({"scriptData":{"nowVersionAndroid":"3.0"}})"),
         {"3.0", "1.2.2", "Old news"},
         true,
         false,
         "Error format version: "},
        {"an error",
         StandInServer::answer(400, R"({"error":{"DETAILS":"UNKNOWN_EVENT","message":"no"}})"),
         {"1.2.3", "1.2.2", "Old news"},
         false,
         true,
         "Error Posting Score..."},
    };
    // A manager on a bare object, without the menu, so the menu's own requests don't mix with the
    // version check. It serves all the cases in turn.
    SceneObject holder("Backend");
    auto& manager = holder.AddComponent<BackendManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKnownValues();
        StandInServer server([&](const std::string&, const std::string& path) -> Reply {
            // Only the event request gets the case's reply; whatever else the client asks is
            // answered normally.
            if (path == "/event") return c.reply;
            return StandInServer::answer(200, R"({"status":"ok"})");
        });
        useServer(server.url());
        bool succeeded = false, failed = false;
        manager.CheckUpdateVersion([&] { succeeded = true; }, [&] { failed = true; });
        ASSERT_TRUE(runUntil([&] { return succeeded || failed; }));
        // Both flags are compared, so a run that called both callbacks would fail as well.
        EXPECT_EQ(succeeded, c.success);
        EXPECT_EQ(failed, c.failure);
        const Settings& s = Settings::instance();
        EXPECT_EQ(
            (std::vector<std::string>{s.getString(Keys::nowVersionAndroid), s.getString(Keys::nowVersionIOS),
                                      s.getString(Keys::newFeatures)}),
            c.stored);
        EXPECT_TRUE(loggedPrefix(c.logLine));
        // Two cases expect the same "Error format version: " line; without clearing, the second
        // could pass on the first one's.
        deviceLog_.clear();
    }
}

// Runs the location coroutine alone for each answer, then checks the stored country, city and
// flag, and whether the picture reached the flag folder.
TEST_F(StandInServerTest, TheLocationStoresOnlyReadableAnswersAndFetchesTheFlagIntoFlags) {
    const std::string flag = pngBytes(32, 20);
    struct Case {
        const char* name;
        Reply reply;
        const char* country;
        const char* city;
        const char* flag;
        bool infoUser;
    };
    // The columns hold the values expected afterwards, so "Vietnam", "Hanoi" and "vn.png" mean
    // left alone. City and flag go together: the ".." answer names Lima, but with its flag name
    // refused the city stays Hanoi while the country becomes Peru. An empty city with a good flag
    // is stored as empty. The flag is the part after the last slash, so "x/cl.png" gives "cl.png".
    const Case cases[] = {
        {"a full answer",
         StandInServer::answer(
             200,
             R"({"country_name":"United States","flag":"http://elsewhere.example/flags/us.png","city":"Boston"})"),
         "United States", "Boston", "us.png", true},
        {"no flag: flag and city stay",
         StandInServer::answer(200, R"({"country_name":"France","city":"Paris"})"), "France", "Hanoi",
         "vn.png", true},
        {"a city that is empty",
         StandInServer::answer(200, R"({"country_name":"Chile","flag":"x/cl.png","city":""})"), "Chile", "",
         "cl.png", true},
        {"a flag name with ..",
         StandInServer::answer(200, R"({"country_name":"Peru","flag":"http://h/flags/..","city":"Lima"})"),
         "Peru", "Hanoi", "vn.png", true},
        {"a flag name that is hidden",
         StandInServer::answer(200, R"({"country_name":"Peru","flag":"/flags/.x.png"})"), "Peru", "Hanoi",
         "vn.png", true},
        {"a flag name with a backslash",
         StandInServer::answer(200, R"({"country_name":"Peru","flag":"..\\..\\evil.png"})"), "Peru", "Hanoi",
         "vn.png", true},
        {"an error answer",
         StandInServer::answer(422, R"({"error":{"DETAILS":"ADDRESS_NOT_PUBLIC","message":"x"}})"), "Vietnam",
         "Hanoi", "vn.png", false},
        {"not JSON", StandInServer::answer(200, "<html>", "text/html"), "Vietnam", "Hanoi", "vn.png", false},
        {"no country", StandInServer::answer(200, R"({"city":"Nowhere"})"), "Vietnam", "Hanoi", "vn.png",
         true},
    };
    SceneObject holder("Location");
    // Here the manager serves merely as the component that owns the coroutine.
    auto& owner = holder.AddComponent<BackendManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeKnownValues();
        Settings::instance().deleteKey(Keys::infoUser);
        Settings::instance().save();
        // A picture left by an earlier case would pass for one fetched in this one.
        std::filesystem::remove_all(FlagFiles::PathFlag());
        StandInServer server([&](const std::string&, const std::string& path) -> Reply {
            if (path == "/location") return c.reply;
            if (path.rfind("/flags/", 0) == 0) return StandInServer::answer(200, flag, "image/png");
            return StandInServer::answer(404, "{}");
        });
        useServer(server.url());
        owner.StartCoroutine(LocationFromIP::RequestLocation());
        // Frames drive the coroutine; a count of zero means no routine is still running, so the
        // settings and the flag file can be read.
        ASSERT_TRUE(runUntil([&] { return RoutineRunner::count() == 0; }));
        const Settings& s = Settings::instance();
        EXPECT_EQ(s.getString(Keys::country), c.country);
        EXPECT_EQ(s.getString(Keys::city), c.city);
        EXPECT_EQ(s.getString(Keys::flag), c.flag);
        EXPECT_EQ(s.hasKey(Keys::infoUser), c.infoUser);
        // In this table any flag but "vn.png" is a newly accepted one. "vn.png" itself comes from
        // the known values and is not downloaded, so its file must be absent.
        const bool fetched = std::string(c.flag) != "vn.png";
        EXPECT_EQ(FlagFiles::CheckExistFile(FlagFiles::PathFlag(), c.flag), fetched);
        if (fetched) {
            // From the app's own flag folder, whatever host the answer named (the backend's availability
            // probe may reach the same server at any moment, so only the flag requests count).
            std::vector<std::string> flagRequests;
            for (const std::string& path : server.paths())
                if (path.rfind("/flags/", 0) == 0) flagRequests.push_back(path);
            // Comparing the whole list also catches a second request for the same flag.
            EXPECT_EQ(flagRequests, std::vector<std::string>{std::string("/flags/") + c.flag});
            EXPECT_NE(FlagFiles::LoadFlagSprite(c.flag), nullptr);
        }
    }
}

// Each download runs alone against its own server, and the test compares both the requests that
// reached it and the files that appeared.
TEST_F(StandInServerTest, AFlagDownloadIsSavedOnlyWhenItIsASensiblePngWithASafeName) {
    const std::string good = pngBytes(40, 30);
    // A valid PNG refused for its size alone; the 40 by 30 picture is accepted.
    const std::string huge = pngBytes(1500, 8);
    struct Case {
        const char* path;
        Reply reply;
        bool saved;
        // False means the name is refused before anything is sent, so the server sees no request
        // at all.
        bool requested;
    };
    // The error case sends the good picture with status 500, and the slow one sends it 3 s late,
    // so neither is refused for its contents. The "%2F" name hides slashes in escaped form, and
    // the text file name fails despite its valid picture.
    const Case cases[] = {
        {"/flags/us.png", StandInServer::answer(200, good, "image/png"), true, true},
        {"/flags/xx.png", StandInServer::answer(200, "GIF89a not a png", "image/png"), false, true},
        {"/flags/big.png", StandInServer::answer(200, huge, "image/png"), false, true},
        {"/flags/cut.png", StandInServer::answer(200, good.substr(0, good.size() / 2), "image/png"), false,
         true},
        {"/flags/err.png", StandInServer::answer(500, good, "image/png"), false, true},
        {"/flags/slow.png", {StandInServer::answer(200, good, "image/png").raw, 3}, false, true},
        {"/flags/..", StandInServer::answer(200, good, "image/png"), false, false},
        {"/flags/a%2F..%2Fb.png", StandInServer::answer(200, good, "image/png"), false, false},
        {"/flags/evil.txt", StandInServer::answer(200, good, "image/png"), false, false},
    };
    SceneObject holder("Downloads");
    auto& owner = holder.AddComponent<BackendManager>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Taken anew for each case: "us.png" from the first one stays in the folder and must not
        // count as added later.
        const std::set<std::string> before = files();
        StandInServer server([&](const std::string&, const std::string&) { return c.reply; });
        owner.StartCoroutine(FlagFiles::DownAndSaveSprite(server.url() + c.path));
        ASSERT_TRUE(runUntil([&] { return RoutineRunner::count() == 0; }, 5));
        // The server notes a path before it holds back the reply, so the timed-out case counts as
        // one request too. More than one would mean a retry.
        EXPECT_EQ(server.paths().size(), c.requested ? 1u : 0u);
        std::set<std::string> added;
        // The log file shares the data folder and is not a download, so it is left out.
        for (const auto& file : files())
            if (!before.count(file) && file != "cascade.log") added.insert(file);
        // Cuts the 7 characters of "/flags/", turning "/flags/us.png" into "us.png".
        const std::string name = std::string(c.path).substr(7);
        // Comparing whole sets also catches a half-written file left behind, or one saved outside
        // "Flags".
        EXPECT_EQ(added, c.saved ? std::set<std::string>{"Flags/" + name} : std::set<std::string>{});
        if (c.saved) {
            // Being on disk is not enough: the saved file must load as a picture again.
            EXPECT_TRUE(FlagFiles::LoadSpriteFromFile(name).has_value());
        }
    }
}

}  // namespace
}  // namespace cascade::test
