// Scores as a player sees them: points, floating texts where they happened, sounds and the score label.
#include <gtest/gtest.h>

#include "PlayTable.h"

namespace cascade::test {
namespace {

using Strings = std::vector<std::string>;

// Expects exactly one floating text and hands it back. With none it returns an empty object
// instead of indexing an empty array; the check is an EXPECT because ASSERT cannot be used in a
// function that returns a value.
Json onlyText(const Json& state) {
    EXPECT_EQ(state["risingTexts"].size(), 1u) << state["risingTexts"].dump();
    return state["risingTexts"].empty() ? Json::object() : state["risingTexts"][0];
}

TEST(PlayScoring, EveryScoreShowsItsTextWhereItHappenedByDrawMode) {
    // The points expected in each draw mode. Recycling the waste costs 77 in draw one and nothing
    // in draw three.
    struct Case {
        bool drawThree;
        int64_t openSuit, flip, recycle;
    } const cases[] = {{false, 150, 50, -77}, {true, 450, 200, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.drawThree ? "draw three" : "draw one");
        // The spare cards lie on the waste, so the stock is empty and a tap on its frame recycles.
        PlayTable t(TableSpec{{"PileTable1", {"0_1"}}, {"PileTable2", {"~1_5"}}, {"PileTable3", {"0_2"}}},
                    c.drawThree, "playing", 1, "PileWaste");
        // Fix the clock between actions: read it with every score.
        const auto scoreNow = [&](const Json& s) {
            // Draw one loses a point a second, so adding the elapsed seconds back gives a figure
            // that only actions change: 150 points after 2 seconds read 148, and 148 + 2 is 150
            // again. Draw three has no such loss and needs no correction.
            return s["ScoreSum"].get<int64_t>() + (c.drawThree ? 0 : s["actualTime"].get<int64_t>());
        };
        int64_t score = scoreNow(t.state());

        // The ace is of the suit that PileDiamond holds in other tests, yet it goes to PileHeart:
        // an empty foundation takes an ace whatever its suit.
        ASSERT_TRUE(t.drag("0_1", "PileHeart"));
        Json s = t.state();
        EXPECT_EQ(scoreNow(s), score + c.openSuit);
        Json text = onlyText(s);
        EXPECT_EQ(text["text"], "+" + std::to_string(c.openSuit));
        const Json foundation = t.object("PileHeart")["position"];
        // The text appears 0.6 to the left of the foundation's centre. Only the height gets a wide
        // tolerance, because the text moves upwards from its first frame.
        EXPECT_NEAR(text["position"][0].get<double>(), foundation[0].get<double>() - 0.6, 1e-3);
        EXPECT_NEAR(text["position"][1].get<double>(), foundation[1].get<double>(),
                    0.05);  // it has begun to rise
        EXPECT_NEAR(text["position"][2].get<double>(), -1, 1e-6);
        EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"pick", "suit", "win_score"}));
        EXPECT_TRUE(t.object("Partikelsystem")["exists"].get<bool>());
        score = scoreNow(s);

        // The two of the same suit follows without points or text; the sparkles have gone after three
        // seconds.
        t.game.send({{"cmd", "frames"}, {"n", 7}, {"dt", 0.5}});
        EXPECT_TRUE(t.state()["risingTexts"].empty());
        EXPECT_FALSE(t.object("Partikelsystem")["exists"].get<bool>());
        // Reading the state also empties the sound list, so the exact comparison after the drag
        // holds only the sounds of that drag.
        score = scoreNow(t.state());
        // The target is the ace, since it now covers the foundation's frame.
        ASSERT_TRUE(t.drag("0_2", "0_1"));
        s = t.state();
        EXPECT_EQ(scoreNow(s), score);
        EXPECT_TRUE(s["risingTexts"].empty());
        EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"pick", "suit"}));

        t.settle();
        score = scoreNow(t.state());
        // The "~" in the layout puts this card face down, and a tap on it turns it up.
        ASSERT_TRUE(t.tap("1_5"));
        s = t.state();
        EXPECT_EQ(scoreNow(s), score + c.flip);
        text = onlyText(s);
        EXPECT_EQ(text["text"], "+" + std::to_string(c.flip));
        const Json card = t.object("1_5")["position"];
        EXPECT_NEAR(text["position"][0].get<double>(), card[0].get<double>() - 0.6, 1e-3);
        score = scoreNow(s);

        // Lets 5 * 0.5 = 2.5 seconds pass so that the text of the flip is gone. Otherwise draw one
        // would find two texts after the recycling, and draw three one where it expects none.
        t.game.send({{"cmd", "frames"}, {"n", 5}, {"dt", 0.5}});
        score = scoreNow(t.state());
        ASSERT_TRUE(t.tap("PileDraw"));
        s = t.state();
        EXPECT_EQ(scoreNow(s), score + c.recycle);
        EXPECT_TRUE(s["piles"]["PileWaste"].empty());
        // Without a change in points there is neither a text nor a "lose_score" sound, so draw
        // three leaves just the sound of the deck.
        if (c.drawThree) {
            EXPECT_TRUE(s["risingTexts"].empty());
            EXPECT_EQ(PlayTable::strings(s["sounds"]), Strings{"turn_deck"});
        } else {
            text = onlyText(s);
            EXPECT_EQ(text["text"], "-77");
            const Json stock = t.object("PileDraw")["position"];
            // The offset at the stock is 0.4, not the 0.6 used at the foundation and the turned
            // card.
            EXPECT_NEAR(text["position"][0].get<double>(), stock[0].get<double>() - 0.4, 1e-3);
            EXPECT_EQ(PlayTable::strings(s["sounds"]), (Strings{"turn_deck", "lose_score"}));
        }
    }
}

TEST(PlayScoring, AFoundationScoresForItsAceOnlyOnEveryPathThere) {
    // Draw three, so the clock takes nothing: the ace of hearts, its two and its three, by each path.
    enum Path { DoubleTap, Drag, TapThenTarget, AutoComplete };
    for (Path path : {DoubleTap, Drag, TapThenTarget, AutoComplete}) {
        SCOPED_TRACE(path == DoubleTap       ? "double tap"
                     : path == Drag          ? "drag"
                     : path == TapThenTarget ? "tap"
                                             : "auto-complete");
        TableSpec layout{{"PileTable1", {"1_1"}}, {"PileTable2", {"1_2"}}, {"PileTable3", {"1_3"}}};
        if (path == AutoComplete) {
            // Every other card already home: the button is offered and sends up the three hearts, then the
            // rest of their suit.
            layout = {{"PileTable1", {"1_13", "1_12", "1_11", "1_10", "1_9", "1_8", "1_7"}},
                      {"PileTable2", {"1_6", "1_5", "1_4"}},
                      {"PileTable3", {"1_3"}},
                      {"PileTable4", {"1_2"}},
                      {"PileTable5", {"1_1"}}};
            // Three full suits are 39 cards and the hearts above the other 13, which makes 52, so
            // no spare card is left for the stock. Suit 1 is missing from the list because it is
            // the one to be played.
            const char* others[3] = {"PileDiamond", "PileSpade", "PileClub"};
            const int suits[3] = {0, 2, 3};
            for (int i = 0; i < 3; ++i)
                for (int rank = 1; rank <= 13; ++rank)
                    layout[others[i]].push_back(std::to_string(suits[i]) + "_" + std::to_string(rank));
        }
        PlayTable t(layout, true);
        // Read after the layout is set, so cards placed on the foundations by the layout do not
        // enter the difference.
        const int64_t before = t.state()["ScoreSum"].get<int64_t>();
        long gains = 0;
        // Adds up the "win_score" sounds since the last reading. Each reading empties the list, so
        // no sound is counted twice, and it comes before the settling so that the sounds of the
        // action itself are taken first.
        const auto count = [&] {
            const Json s = t.state();
            gains += PlayTable::count(s["sounds"], "win_score");
            t.settle();
            return s;
        };
        if (path == AutoComplete) {
            ASSERT_TRUE(t.state()["ButtonSolve"].get<bool>());
            ASSERT_TRUE(t.game.send({{"cmd", "click"}, {"object", "ButtonSolve"}})["ok"].get<bool>());
            // Twenty short steps of 0.2 seconds, each followed by settling, give the thirteen
            // hearts time to go up one after another while the sounds are collected along the way.
            for (int i = 0; i < 20; ++i) {
                t.game.step(0.2);
                count();
            }
            EXPECT_EQ(t.state()["gameState"], "gamewon");
        } else {
            const char* cards[3] = {"1_1", "1_2", "1_3"};
            // The ace goes to the empty frame; after that each card is aimed at the one just laid,
            // which covers the frame. The double tap does not use these targets.
            const char* targets[3] = {"PileHeart", "1_1", "1_2"};
            for (int i = 0; i < 3; ++i) {
                if (path == DoubleTap) {
                    ASSERT_TRUE(t.tap(cards[i]));
                    ASSERT_TRUE(t.tap(cards[i]));
                } else if (path == Drag) {
                    ASSERT_TRUE(t.drag(cards[i], targets[i]));
                } else {
                    // The first tap selects the card and the second, on the target, moves it
                    // there.
                    ASSERT_TRUE(t.tap(cards[i]));
                    ASSERT_TRUE(t.tap(targets[i]));
                }
                count();
            }
            // A double tap names no target, so the game chooses the foundation and the hearts end
            // up on PileDiamond. The other two paths aim at PileHeart.
            EXPECT_EQ(PlayTable::names(t.state(), path == DoubleTap ? "PileDiamond" : "PileHeart"),
                      (Strings{"1_1", "1_2", "1_3"}));
        }
        // 450 is the draw-three value of one opened suit. If the two and the three scored as well,
        // the difference would be 1350.
        EXPECT_EQ(t.state()["ScoreSum"].get<int64_t>() - before, 450);
        EXPECT_EQ(gains, 1);
    }
}

TEST(PlayScoring, TheLabelShowsTheScoreAtTheNextTickAndMayGoNegative) {
    PlayTable t(TableSpec{{"PileTable2", {"~1_5"}}});
    ASSERT_TRUE(t.tap("1_5"));
    Json s = t.state();
    const std::string before = s["scoreLabel"];
    // A single frame of 1.01 seconds carries the clock over a full second, which is when the label
    // takes up the points of the flip.
    t.game.send({{"cmd", "frames"}, {"n", 1}, {"dt", 1.01}});
    s = t.state();
    EXPECT_NE(s["scoreLabel"], before);
    EXPECT_EQ(s["scoreLabel"], std::to_string(s["ScoreSum"].get<int64_t>()));
    // Idle in draw one: a point a second, below zero too.
    t.game.send({{"cmd", "frames"}, {"n", 200}, {"dt", 1.0}});
    s = t.state();
    // The 200 seconds cost 200 points, far more than the 50 the flip brought in, so the score has
    // to pass zero and the label has to show the minus sign.
    EXPECT_LT(s["ScoreSum"].get<int64_t>(), 0);
    EXPECT_EQ(s["scoreLabel"], std::to_string(s["ScoreSum"].get<int64_t>()));
}

}  // namespace
}  // namespace cascade::test
