// The game as a process, driven headless, against a real cascade-server: `--backend-url` points it there
// and the driver's state shows the client.
#include <gtest/gtest.h>

#include <algorithm>

#include "DriverProcess.h"
#include "RealServer.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

// Starts the game twice on one data folder against one server: the first process has to register,
// the second has to find its stored account and sign in.
TEST(DriverBackendTest, AHeadlessGameRegistersThenSignsInAndTheStateShowsTheClient) {
    const auto dir =
        std::filesystem::temp_directory_path() / ("cascade-driver-backend-" + std::to_string(getpid()));
    // Clears what an aborted run with the same process id may have left, since old settings would
    // turn the first launch into a later one.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "server");
    RealServer server(dir / "server");
    const std::vector<std::string> args = {"--scene",        "Menu",
                                           "--backend-url",  server.url(),
                                           "--location-url", server.url() + "/location",
                                           "--flag-url",     server.url() + "/flags/"};
    std::string myId;
    {
        // The block ends the first process before the second one opens the same folder, so the
        // account can only be carried over through what was saved there.
        DriverProcess game(args, dir / "game");
        // Waits until the client has no online work left; the state read next is then settled,
        // with no request in flight.
        EXPECT_EQ(game.send({{"cmd", "wait_online"}, {"seconds", 10}})["idle"], true);
        const Json backend = game.state()["backend"];
        EXPECT_EQ(backend["url"], server.url());
        EXPECT_EQ(backend["available"], true);
        EXPECT_EQ(backend["signedIn"], true);
        EXPECT_EQ(backend["requestsInFlight"], 0);
        myId = backend["myId"];
        EXPECT_FALSE(myId.empty());
        const Json& log = backend["log"];
        EXPECT_NE(std::find(log.begin(), log.end(), Json("RegisterPlayer.HasErrors:False")), log.end())
            << log;
    }
    {
        DriverProcess game(args, dir / "game");
        game.send({{"cmd", "wait_online"}, {"seconds", 10}});
        const Json state = game.state();
        // The same id in a new process shows that the stored account was used again.
        EXPECT_EQ(state["backend"]["myId"], myId);
        const Json settings = game.send({{"cmd", "settings"}})["settings"];
        // The follow-up ran: no version data is set on the server, so empty texts are stored.
        ASSERT_TRUE(settings.contains("nowVersionAndroid")) << settings;
        EXPECT_EQ(settings["nowVersionAndroid"]["value"], "");
        // One row means that the second launch did not register again. No nickname was entered, so
        // the uploaded name begins with a bar.
        EXPECT_EQ(server.query("SELECT name FROM players"), std::vector<std::string>{"|Ruins |Earth|vn.png"});
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cascade::test
