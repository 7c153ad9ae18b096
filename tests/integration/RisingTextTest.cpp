// Floating score texts through the driver: several scores at once never cover one another.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayTable.h"

namespace cascade::test {
namespace {

TEST(RisingText, ScoresMadeTogetherStayApart) {
    // In portrait the foundations stand closer than a "+150" is wide.
    DriverProcess game({"--seed", "3", "--scene", "Game-Portrait", "--size", "720x1280"});
    game.send({{"cmd", "frames"}, {"n", 60}, {"dt", 0.1}});
    ASSERT_TRUE(game.send(arrangeCommand({{"PileTable1", {"0_1"}},
                                          {"PileTable2", {"1_1"}},
                                          {"PileTable3", {"2_1"}},
                                          {"PileTable4", {"3_1"}}}))["ok"]
                    .get<bool>());
    game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 0.4}});
    for (const char* card : {"0_1", "1_1", "2_1", "3_1"}) {
        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", card}})["ok"].get<bool>()) << card;
        ASSERT_TRUE(game.send({{"cmd", "tap"}, {"object", card}})["ok"].get<bool>()) << card;
        game.send({{"cmd", "frames"}, {"n", 6}});  // a tenth of a second: the texts rise together
    }
    const Json texts = game.state()["risingTexts"];
    ASSERT_GE(texts.size(), 4u) << texts.dump();
    // A text is 0.8 units tall and about 0.33 units a letter wide (bold) (0.46-unit letters), from its left
    // edge.
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            const Json& a = texts[i];
            const Json& b = texts[j];
            const float ax = a["position"][0].get<float>(), ay = a["position"][1].get<float>();
            const float bx = b["position"][0].get<float>(), by = b["position"][1].get<float>();
            const float aw = 0.33f * static_cast<float>(a["text"].get<std::string>().size());
            const float bw = 0.33f * static_cast<float>(b["text"].get<std::string>().size());
            const bool apartAcross = ax + aw <= bx + 1e-3f || bx + bw <= ax + 1e-3f;
            const bool apartUp = std::fabs(ay - by) >= 0.8f - 1e-3f;
            EXPECT_TRUE(apartAcross || apartUp) << a.dump() << " and " << b.dump();
        }
}

}  // namespace
}  // namespace cascade::test
