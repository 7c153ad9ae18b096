#pragma once
// An automated player that plays a seeded game through the driver using only taps, drags and button presses,
// as a person would: it sends cards to the foundations (by double tap, by drag or by tap-then-target), turns
// up face-down column cards, moves runs that uncover a card, plays the waste and draws from the stock until
// the game is won or no useful move is left. Between those moves it mixes in, at random, what a person also
// does: selects a card and then taps the stock, taps empty pile frames and the felt, tries moves the rules
// refuse, pauses and resumes, opens and cancels the new-game and menu questions, and presses the
// auto-complete button, with or without a selection.
//
// It predicts every gesture with its own model of the rules: the table, the selection, the shared tap counter
// and the score, computed from the moves it made (the point values by draw mode and the clock's penalty in
// draw one). It may take moves back with undo. After every gesture it checks the game against the prediction,
// and the table against the rules (all 52 cards present once, every pile within its rules), the score texts
// and their sounds.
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
        // Share of turns, in percent, that take a random action of the wider mix instead of the next move.
        int mixPercent = 25;
        // Share of moves, in percent, followed by one to three undos (0: the player never undoes). After each
        // undo the whole table (piles, faces, score-once marks, score, fan count, state) must be the one seen
        // before the step, and the model goes back with it.
        int undoPercent = 0;
    };
    struct Result {
        uint64_t seed = 0;
        bool won = false;
        int actions = 0;  // gestures sent (a double tap counts two)
        int moves = 0;    // useful moves made by the strategy (no stock draws, no recycles)
        int mixed = 0;    // actions of the wider mix
        int refused = 0;  // gestures the model expected to be refused (and the game refused)
        int undos = 0;    // steps taken back
        int foundationCards = 0;
        int64_t score = 0;                  // ScoreSum at the end
        int64_t modelScore = 0;             // the score the player computed from its own moves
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
