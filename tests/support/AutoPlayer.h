#pragma once
// An automated player that plays a seeded game through the driver using only taps and drags, as a person
// would: it sends cards to the foundations (by double tap, by drag or by tap-then-target), turns up face-down
// column cards, moves runs that uncover a card, plays the waste and draws from the stock until the game is
// won or no useful move is left. After every action it checks the table: all 52 cards present once, every
// pile within its rules, the exact outcome it expected, and the running score against the scoring events it
// saw.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace cascade::test {

class DriverProcess;

class AutoPlayer {
public:
    struct Options {
        uint64_t seed = 1;
        bool drawThree = true;
        int maxActions = 800;
        std::string scene = "Game-Landscape";
    };
    struct Result {
        uint64_t seed = 0;
        bool won = false;
        int actions = 0;  // taps and drags sent (a double tap counts two)
        int moves = 0;    // actions that changed the table other than stock draws and recycles
        int foundationCards = 0;
        int64_t score = 0;                  // ScoreSum at the end
        int64_t scoringEvents = 0;          // the sum of the score texts seen
        std::vector<std::string> problems;  // empty when every check held
    };

    // Starts a game process, plays it and returns what happened.
    static Result play(const Options& options);
    // Plays the game running in an existing process from its current table.
    static Result play(DriverProcess& game, const Options& options);

    // Rule checks of one driver "state" answer; returns a line per broken rule.
    static std::vector<std::string> checkTable(const nlohmann::json& state);
};

}  // namespace cascade::test
