#include "AutoPlayer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>

#include "DriverProcess.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

const char* const kFoundations[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
constexpr double kFrame = 1.0 / 60;
constexpr float kSettle = 0.5f;  // one frame this long lets every glide (0.3 s) end
// A score text this opaque appeared during the last gesture; older ones sat out a settle frame.
constexpr double kNewTextAlpha = 0.85;

struct CardView {
    int suit = 0, rank = 0;
    bool up = false;
    bool red() const { return suit < 2; }
    std::string name() const { return std::to_string(suit) + "_" + std::to_string(rank); }
    friend bool operator==(const CardView&, const CardView&) = default;
};
using Table = std::map<std::string, std::vector<CardView>>;

Table parse(const Json& state) {
    Table table;
    for (const auto& [pile, cards] : state.at("piles").items()) {
        auto& list = table[pile];
        for (const Json& c : cards) {
            const std::string name = c.at(0).get<std::string>();
            const auto bar = name.find('_');
            list.push_back(
                {std::stoi(name.substr(0, bar)), std::stoi(name.substr(bar + 1)), c.at(1).get<bool>()});
        }
    }
    return table;
}

std::string columnName(int i) {
    return "PileTable" + std::to_string(i);
}
bool isColumn(const std::string& pile) {
    return pile.starts_with("PileTable");
}
bool isFoundation(const std::string& pile) {
    return std::find(std::begin(kFoundations), std::end(kFoundations), pile) != std::end(kFoundations);
}

bool fitsColumn(const std::vector<CardView>& column, const CardView& first) {
    if (column.empty()) return first.rank == 13;
    return column.back().up && column.back().rank == first.rank + 1 && column.back().red() != first.red();
}

bool fitsFoundation(const std::vector<CardView>& foundation, const CardView& card) {
    if (foundation.empty()) return card.rank == 1;
    return card.rank == foundation.back().rank + 1 && card.suit == foundation.front().suit;
}

// Where a card lies.
struct Place {
    std::string pile;
    size_t index = 0;
};
std::optional<Place> find(const Table& t, const std::string& card) {
    for (const auto& [pile, cards] : t)
        for (size_t i = 0; i < cards.size(); ++i)
            if (cards[i].name() == card) return Place{pile, i};
    return std::nullopt;
}

// The selection: the cards of `pile` from `index` to the top; nothing when `pile` is empty.
struct Selection {
    std::string pile;
    size_t index = 0;
    bool none() const { return pile.empty(); }
    bool holds(const Place& p) const { return !none() && p.pile == pile && p.index >= index; }
};

std::vector<std::string> namesOf(const Table& t, const Selection& s) {
    std::vector<std::string> names;
    if (s.none()) return names;
    const auto& cards = t.at(s.pile);
    for (size_t i = s.index; i < cards.size(); ++i) names.push_back(cards[i].name());
    return names;
}

// The names of the cards in the drag pile of a driver "state" answer.
std::vector<std::string> selectionOf(const Json& state) {
    std::vector<std::string> names;
    for (const Json& c : state.at("dragPile")) names.push_back(c.at(0).get<std::string>());
    return names;
}

// What one gesture must do to the game.
struct Expect {
    Table table;
    Selection selection;
    std::vector<int> counters;     // the tap counter afterwards may be any of these
    std::set<std::string> scored;  // aces that have earned their foundation's points
    std::vector<int64_t> points;   // every score change, each shown as a rising text
    int toFoundation = 0;          // moves onto a foundation ("suit")
    int toColumn = 0;              // moves onto a column ("drop_true")
    bool refused = false;          // a move was refused ("drop_false")
    bool laidOut = false;          // the game lays the piles out again (and may offer the auto-complete)
};

// The rules of play as the player understands them: what a tap, a drag, a tap on the felt or the
// auto-complete does to the table, the selection, the shared tap counter and the score.
class Rules {
public:
    explicit Rules(bool drawThree)
        : drawThree_(drawThree),
          openSuit_(drawThree ? 450 : 150),
          flip_(drawThree ? 200 : 50),
          recycle_(drawThree ? 0 : -77) {}

    Selection selection;
    int counter = 0;
    std::set<std::string> scored;
    int64_t score = 0;  // the points earned and lost by the moves made (without the clock)

    // A tap on a card, or on a pile's frame, by name.
    Expect tap(const Table& t, const std::string& object) const {
        Expect e = begin(t);
        const auto place = find(t, object);
        const std::string pile = place ? place->pile : object;
        if (pile == "PileDraw") {
            if (place) {
                draw(e);
                e.counters = {0};
            } else {
                // The empty stock's frame turns the waste back over; the counter is not its business.
                recycle(e);
                e.counters = {0, counter};
            }
            e.selection = {};
            return e;
        }
        const auto& cards = t.at(pile);
        int count = counter;
        if (isColumn(pile) || pile == "PileWaste") {
            if (isColumn(pile) && !cards.empty() && !cards.back().up) {
                e.table[pile].back().up = true;
                e.points.push_back(flip_);
                e.selection = {};
                e.counters = {0};
                return e;
            }
            if (!cards.empty() && cards.back().up) {
                if (selection.none() || (place && selection.holds(*place))) {
                    if (++count > 1) {
                        if (place) doubleTap(e, *place);
                        e.selection = {};
                        e.counters = {0};
                        return e;
                    }
                }
            } else {
                count = 0;
            }
        } else {
            count = 0;
        }
        e.counters = {count};
        if (selection.none()) {
            if (place) e.selection = collect(t, *place);
            return e;
        }
        e.selection = {};
        e.counters = {0};
        if (!drop(e, pile, selection)) {
            // The refused target becomes the selection and counts as tapped once.
            if (place) e.selection = collect(t, *place);
            e.counters = {1};
        }
        return e;
    }

    // A drag of a card (and what it carries) onto a card, a pile frame, or the felt.
    Expect drag(const Table& t, const std::string& card, const std::string& target) const {
        Expect e = begin(t);
        const Place from = *find(t, card);
        const Selection group = from.pile == "PileDraw" ? Selection{} : collect(t, from);
        if (group.none()) {
            // Nothing to carry: the gesture is no drag and no tap; a selection made before stays.
            e.counters = {0, counter};
            return e;
        }
        e.selection = {};
        e.counters = {0};
        const auto onto = find(t, target);
        const std::string pile = onto ? onto->pile : target;
        if (pile == "Felt" || pile == "PileDraw")
            e.refused = e.laidOut = true;  // released off the table: the cards go back
        else
            drop(e, pile, group);
        return e;
    }

    // A tap on the table's background drops the selection.
    Expect felt(const Table& t) const {
        Expect e = begin(t);
        e.selection = {};
        return e;
    }

    // The auto-complete: the selection goes first, then the leftmost column top card that a foundation takes
    // flies there, one after another, until nothing moves.
    Expect autoComplete(const Table& t) const {
        Expect e = begin(t);
        e.selection = {};
        e.counters = {0, counter};
        for (bool moved = true; moved;) {
            moved = false;
            for (int i = 1; i <= 7 && !moved; ++i) {
                const auto& column = e.table[columnName(i)];
                if (column.empty() || !column.back().up) continue;
                for (const char* f : kFoundations)
                    if (!moved && fitsFoundation(e.table[f], column.back())) {
                        move(e, {columnName(i), column.size() - 1}, f);
                        moved = true;
                    }
            }
        }
        return e;
    }

    void accept(const Expect& e, int actualCounter) {
        selection = e.selection;
        counter = actualCounter;
        scored = e.scored;
        for (int64_t p : e.points) score += p;
    }

    // What a tap on this card selects.
    static Selection collect(const Table& t, const Place& p) {
        const auto& cards = t.at(p.pile);
        if (p.pile == "PileWaste")
            return p.index + 1 == cards.size() ? Selection{p.pile, p.index} : Selection{};
        if (isFoundation(p.pile)) return {p.pile, cards.size() - 1};
        if (isColumn(p.pile)) {
            if (cards[p.index].up) return {p.pile, p.index};
            for (size_t i = 0; i < cards.size(); ++i)
                if (cards[i].up) return {p.pile, i};
        }
        return {};
    }

    // Whether the rules let the selection go onto the pile.
    static bool allows(const Table& t, const Selection& s, const std::string& target) {
        if (s.none() || s.pile == target) return false;
        const auto& cards = t.at(s.pile);
        const CardView& first = cards[s.index];
        if (isColumn(target)) return fitsColumn(t.at(target), first);
        if (isFoundation(target)) return s.index + 1 == cards.size() && fitsFoundation(t.at(target), first);
        return false;
    }

private:
    Expect begin(const Table& t) const {
        Expect e;
        e.table = t;
        e.selection = selection;
        e.counters = {counter};
        e.scored = scored;
        return e;
    }

    void move(Expect& e, const Selection& s, const std::string& target) const {
        auto& from = e.table[s.pile];
        auto& to = e.table[target];
        to.insert(to.end(), from.begin() + static_cast<long>(s.index), from.end());
        from.erase(from.begin() + static_cast<long>(s.index), from.end());
        e.laidOut = true;
        if (isColumn(target)) {
            ++e.toColumn;
            return;
        }
        ++e.toFoundation;
        // A foundation scores once for the ace at its bottom, whenever that ace has not scored before.
        if (e.scored.insert(to.front().name()).second) e.points.push_back(openSuit_);
    }

    bool drop(Expect& e, const std::string& target, const Selection& s) const {
        if (!allows(e.table, s, target)) {
            e.refused = true;
            e.laidOut = true;
            return false;
        }
        move(e, s, target);
        return true;
    }

    // The second tap of a double tap, on the card at `p`: the selection, or that pile's top card, goes to the
    // first foundation that takes it.
    void doubleTap(Expect& e, const Place& p) const {
        const auto& cards = e.table[p.pile];
        if (p.pile == "PileWaste" && p.index + 1 != cards.size()) return;
        const Selection s = selection.none() ? Selection{p.pile, cards.size() - 1} : selection;
        if (s.index + 1 == e.table[s.pile].size())
            for (const char* f : kFoundations)
                if (fitsFoundation(e.table[f], e.table[s.pile].back())) {
                    move(e, s, f);
                    return;
                }
        e.refused = true;
        e.laidOut = true;
    }

    void draw(Expect& e) const {
        e.laidOut = true;
        auto& stock = e.table["PileDraw"];
        auto& waste = e.table["PileWaste"];
        for (int i = 0; i < (drawThree_ ? 3 : 1) && !stock.empty(); ++i) {
            CardView c = stock.back();
            stock.pop_back();
            c.up = true;
            waste.push_back(c);
        }
    }

    void recycle(Expect& e) const {
        auto& stock = e.table["PileDraw"];
        auto& waste = e.table["PileWaste"];
        e.laidOut = true;
        if (waste.empty()) return;
        while (!waste.empty()) {
            CardView c = waste.back();
            waste.pop_back();
            c.up = false;
            stock.push_back(c);
        }
        if (recycle_ != 0) e.points.push_back(recycle_);
    }

    bool drawThree_;
    int64_t openSuit_, flip_, recycle_;
};

struct Action {
    enum Kind { Move, Flip, Draw, Recycle } kind = Draw;
    std::string from;
    size_t index = 0;  // first moved card in `from`
    std::string to;
};

// The next useful action, in order of value: a card to a foundation, a turned-up card, a run moved to uncover
// a card, a waste card played, then the stock.
std::optional<Action> choose(const Table& t) {
    std::vector<std::string> sources{"PileWaste"};
    for (int i = 1; i <= 7; ++i) sources.push_back(columnName(i));
    for (const auto& from : sources) {
        const auto& pile = t.at(from);
        if (pile.empty() || !pile.back().up) continue;
        for (const char* f : kFoundations)
            if (fitsFoundation(t.at(f), pile.back())) return Action{Action::Move, from, pile.size() - 1, f};
    }
    for (int i = 1; i <= 7; ++i) {
        const auto& column = t.at(columnName(i));
        if (!column.empty() && !column.back().up)
            return Action{Action::Flip, columnName(i), column.size() - 1, ""};
    }
    // Runs that uncover a face-down card: the column with most face-down cards first.
    std::optional<Action> best;
    size_t bestHidden = 0;
    for (int i = 1; i <= 7; ++i) {
        const auto& column = t.at(columnName(i));
        const auto lowest =
            std::find_if(column.begin(), column.end(), [](const CardView& c) { return c.up; });
        const size_t hidden = static_cast<size_t>(lowest - column.begin());
        if (lowest == column.end() || hidden == 0 || (best && hidden <= bestHidden)) continue;
        for (int j = 1; j <= 7; ++j) {
            if (j == i || !fitsColumn(t.at(columnName(j)), *lowest)) continue;
            best = Action{Action::Move, columnName(i), hidden, columnName(j)};
            bestHidden = hidden;
            break;
        }
    }
    if (best) return best;
    // Part of a run moved away so that the card under it can go to a foundation.
    for (int i = 1; i <= 7; ++i) {
        const auto& column = t.at(columnName(i));
        for (size_t k = 1; k < column.size(); ++k) {
            if (!column[k - 1].up ||
                std::none_of(std::begin(kFoundations), std::end(kFoundations),
                             [&](const char* f) { return fitsFoundation(t.at(f), column[k - 1]); }))
                continue;
            for (int j = 1; j <= 7; ++j)
                if (j != i && !t.at(columnName(j)).empty() && fitsColumn(t.at(columnName(j)), column[k]))
                    return Action{Action::Move, columnName(i), k, columnName(j)};
        }
    }
    if (const auto& waste = t.at("PileWaste"); !waste.empty()) {
        for (int j = 1; j <= 7; ++j)
            if (fitsColumn(t.at(columnName(j)), waste.back()))
                return Action{Action::Move, "PileWaste", waste.size() - 1, columnName(j)};
    }
    if (!t.at("PileDraw").empty()) return Action{Action::Draw, "PileDraw", 0, ""};
    if (!t.at("PileWaste").empty()) return Action{Action::Recycle, "PileWaste", 0, ""};
    return std::nullopt;
}

// The object to aim at for a target pile: its top card, or its frame when empty.
std::string aimAt(const Table& t, const std::string& pile) {
    const auto& cards = t.at(pile);
    return cards.empty() ? pile : cards.back().name();
}

long countOf(const Json& list, const std::string& value) {
    return std::count_if(list.begin(), list.end(), [&](const Json& v) { return v == value; });
}

bool offersAutoComplete(const Table& t) {
    if (!t.at("PileDraw").empty() || !t.at("PileWaste").empty()) return false;
    for (int i = 1; i <= 7; ++i)
        for (const CardView& c : t.at(columnName(i)))
            if (!c.up) return false;
    return true;
}

// One game being played: the driver, the player's model of it, and its checks.
class Session {
public:
    Session(DriverProcess& game, const AutoPlayer::Options& options, AutoPlayer::Result& r)
        : game_(game), options_(options), r_(r), rules_(options.drawThree), random_(options.seed) {}

    void run();

private:
    void fail(const std::string& what) {
        std::string after;
        for (const std::string& g : recent_) after += (after.empty() ? "" : "; ") + g;
        r_.problems.push_back("seed " + std::to_string(options_.seed) + ": " + what +
                              " (the last gestures: " + after + ")");
    }
    void remember(const std::string& gesture) {
        recent_.push_back(gesture);
        if (recent_.size() > 4) recent_.erase(recent_.begin());
    }
    bool failed() const { return !r_.problems.empty(); }
    Json send(const Json& command) {
        Json answer = game_.send(command);
        if (!answer.value("ok", false)) fail(command.dump() + " answered " + answer.dump());
        return answer;
    }
    // Runs frames; play time counts while the game is played.
    void frames(int n, double dt) {
        send({{"cmd", "frames"}, {"n", n}, {"dt", dt}});
        if (playing_) playSeconds_ += n * dt;
    }
    void settle() { frames(1, kSettle); }

    // The gestures, each predicted, sent, checked and followed by a settle frame.
    void tap(const std::string& object, const Table& t, const std::string& what) {
        const Expect e = rules_.tap(t, object);
        send({{"cmd", "tap"}, {"object", object}});
        played(2, e, what + ": tap " + object);
    }
    void drag(const std::string& card, const std::string& target, const Table& t, const std::string& what) {
        const Expect e = rules_.drag(t, card, target);
        send({{"cmd", "drag"}, {"object", card}, {"to", target}});
        played(14, e, what + ": drag " + card + " to " + target);
    }
    void felt(const Table& t, const std::string& what) {
        const Expect e = rules_.felt(t);
        send({{"cmd", "tap"}, {"object", "Felt"}});
        played(2, e, what + ": tap the felt");
    }
    void played(int gestureFrames, const Expect& e, const std::string& what);

    void checkScore(const Json& s, const std::string& what);
    void strategyMove(const Action& action);
    void mixedAction();
    void selectRandom(const std::string& what);
    void tryRefusedMove();
    void pauseAndResume();
    void openAndCancelQuestion();
    void pressAutoComplete();
    // A strategy move, followed at random by undos of it and of earlier moves.
    void moveOrUndo(const Action& action);
    void undo();
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    template <class T>
    const T& pickFrom(const std::vector<T>& items) {
        return items[static_cast<size_t>(pick(static_cast<int>(items.size())))];
    }
    std::vector<Place> selectable() const;

    DriverProcess& game_;
    const AutoPlayer::Options& options_;
    AutoPlayer::Result& r_;
    Rules rules_;
    std::mt19937_64 random_;
    Table table_;
    bool playing_ = false;
    double playSeconds_ = 0;  // play time driven since the first look at the table
    int64_t ticksAtStart_ = 0, scoreAtStart_ = 0;
    int variant_ = 0;
    int fanned_ = 1;                   // waste cards shown side by side
    std::vector<std::string> recent_;  // the last gestures, for the failure messages
    bool mustOffer_ = false;           // the piles were laid out since the auto-complete became possible
    bool pressWhenOffered_ = pick(2) == 1;
    // The table and the model before each move the game keeps as an undo step, the last move last; only
    // moves of the strategy are kept, so the stack is dropped when the game counts steps it does not hold.
    struct Step {
        Json table;
        int64_t modelScore = 0;
        std::set<std::string> scored;
    };
    std::vector<Step> steps_;
};

// The parts of a state answer an undo restores: everything but the clock.
Json undoneTable(const Json& s) {
    Json table;
    for (const char* key : {"piles", "scored", "ScoreSum", "CardsToDraw", "gameState", "drawThree"})
        table[key] = s.at(key);
    return table;
}

void Session::moveOrUndo(const Action& action) {
    const Json before = game_.state();
    Step step{undoneTable(before), rules_.score, rules_.scored};
    if (before["undoSteps"].get<size_t>() != steps_.size()) steps_.clear();
    strategyMove(action);
    if (failed()) return;
    const Json after = game_.state();
    // A gesture that changed the table is one step; one that did not (the tap counter turned the first tap of
    // a move into a refused double tap) is none.
    const size_t stepsBefore = before["undoSteps"].get<size_t>();
    const size_t expectedSteps = stepsBefore + (after["piles"] != before["piles"] ? 1 : 0);
    if (after["undoSteps"].get<size_t>() != expectedSteps) {
        fail("the move left " + after["undoSteps"].dump() + " undo steps after " +
             std::to_string(stepsBefore));
        return;
    }
    if (expectedSteps == stepsBefore) return;
    if (steps_.size() + 1 == after["undoSteps"].get<size_t>()) steps_.push_back(std::move(step));
    if (after["gameState"] != "playing" || pick(100) >= options_.undoPercent) return;
    for (int n = 1 + pick(3); n > 0 && !steps_.empty() && !failed(); --n) undo();
}

void Session::undo() {
    const Step step = steps_.back();
    steps_.pop_back();
    remember("undo");
    const Json answer = send({{"cmd", "undo"}});
    if (failed()) return;
    if (!answer.value("undone", false)) {
        fail("undo refused with " + std::to_string(steps_.size() + 1) + " steps to take back");
        return;
    }
    ++r_.undos;
    if (playing_) playSeconds_ += kFrame;
    const Json s = game_.state();
    // The score is the one before the step, less what the clock took since then (checked with the model).
    Json expected = step.table;
    expected["ScoreSum"] = s["ScoreSum"];
    if (undoneTable(s) != expected)
        fail("undo left " + undoneTable(s).dump() + " instead of " + expected.dump());
    if (s["undoSteps"].get<size_t>() != steps_.size())
        fail("undo left " + s["undoSteps"].dump() + " steps instead of " + std::to_string(steps_.size()));
    if (s["scoreLabel"] != std::to_string(s["ScoreSum"].get<int64_t>()))
        fail("undo left the score label at " + s["scoreLabel"].dump());
    if (!s["dragPile"].empty() || s["countDuplicateTableClick"].get<int>() != 0)
        fail("undo left a selection " + s["dragPile"].dump() + " or a tap counted");
    for (const auto& p : AutoPlayer::checkTable(s)) fail("undo: " + p);
    // The model goes back with the table: the points of the move, its marks, no selection.
    rules_.score = step.modelScore;
    rules_.scored = step.scored;
    rules_.selection = {};
    rules_.counter = 0;
    checkScore(s, "undo");
    table_ = parse(s);
    mustOffer_ = offersAutoComplete(table_);
    settle();
}

void Session::checkScore(const Json& s, const std::string& what) {
    const int64_t ticks = s["actualTime"].get<int64_t>() - ticksAtStart_;
    // The clock ticks once a second of play, at most one tick a frame, and keeps the remainder.
    if (ticks > playSeconds_ + 1 || ticks < playSeconds_ - 2)
        fail(what + ": the clock counted " + std::to_string(ticks) + " seconds in " +
             std::to_string(playSeconds_) + " seconds of play");
    const int64_t expected = scoreAtStart_ + rules_.score - (options_.drawThree ? 0 : ticks);
    if (s["ScoreSum"].get<int64_t>() != expected)
        fail(what + ": ScoreSum " + s["ScoreSum"].dump() + " but the moves made give " +
             std::to_string(expected) + " (" + std::to_string(rules_.score) + " from the moves" +
             (options_.drawThree ? "" : ", -" + std::to_string(ticks) + " from the clock") + ")");
}

void Session::played(int gestureFrames, const Expect& e, const std::string& what) {
    ++r_.actions;
    remember(what);
    if (playing_) playSeconds_ += gestureFrames * kFrame;
    if (e.refused) ++r_.refused;
    const Json s = game_.state();
    for (const auto& p : AutoPlayer::checkTable(s)) fail(what + ": " + p);
    const Table after = parse(s);
    if (after != e.table) fail(what + " left " + s["piles"].dump());
    if (selectionOf(s) != namesOf(e.table, e.selection))
        fail(what + " left selected " + s["dragPile"].dump() + " instead of " +
             Json(namesOf(e.table, e.selection)).dump());
    const int counter = s["countDuplicateTableClick"].get<int>();
    if (std::find(e.counters.begin(), e.counters.end(), counter) == e.counters.end())
        fail(what + " left the tap counter at " + std::to_string(counter) + " instead of " +
             Json(e.counters).dump());

    // The score texts of this gesture are the fresh ones; each has its sound.
    std::vector<int64_t> shown;
    for (const Json& text : s["risingTexts"])
        if (text["alpha"].get<double>() >= kNewTextAlpha)
            shown.push_back(std::stoll(text["text"].get<std::string>()));
    std::vector<int64_t> points = e.points;
    std::sort(shown.begin(), shown.end());
    std::sort(points.begin(), points.end());
    const auto gains = std::count_if(points.begin(), points.end(), [](int64_t p) { return p > 0; });
    const auto losses = std::count_if(points.begin(), points.end(), [](int64_t p) { return p < 0; });
    const Json& sounds = s["sounds"];
    if (shown != points)
        fail(what + ": score texts " + Json(shown).dump() + " instead of " + Json(points).dump());
    if (countOf(sounds, "win_score") != gains || countOf(sounds, "lose_score") != losses ||
        countOf(sounds, "suit") != e.toFoundation || countOf(sounds, "drop_true") != e.toColumn ||
        (countOf(sounds, "drop_false") > 0) != e.refused)
        fail(what + ": sounds " + sounds.dump() + " for " + std::to_string(gains) + " gains, " +
             std::to_string(losses) + " losses, " + std::to_string(e.toFoundation) +
             " cards to a foundation, " + std::to_string(e.toColumn) + " to a column" +
             (e.refused ? ", a refused move" : ""));
    rules_.accept(e, counter);
    if (e.laidOut && offersAutoComplete(e.table)) mustOffer_ = true;
    checkScore(s, what);
    table_ = after;
    settle();
}

std::vector<Place> Session::selectable() const {
    std::vector<Place> places;
    for (const auto& [pile, cards] : table_) {
        if (pile == "PileWaste" && !cards.empty()) places.push_back({pile, cards.size() - 1});
        if (isFoundation(pile) && !cards.empty()) places.push_back({pile, cards.size() - 1});
        if (isColumn(pile))
            for (size_t i = 0; i < cards.size(); ++i)
                if (cards[i].up) places.push_back({pile, i});
    }
    return places;
}

void Session::selectRandom(const std::string& what) {
    const auto places = selectable();
    if (places.empty()) return;
    const Place& p = pickFrom(places);
    tap(table_.at(p.pile)[p.index].name(), table_, what);
}

void Session::strategyMove(const Action& action) {
    const Table t = table_;
    switch (action.kind) {
        case Action::Move: {
            const std::string card = t.at(action.from)[action.index].name();
            const bool single = action.index + 1 == t.at(action.from).size();
            const int how = variant_++ % 3;
            if (how == 2 && single && isFoundation(action.to)) {
                tap(card, t, "double tap");
                if (!failed()) tap(card, table_, "double tap");
            } else if (how == 0) {
                drag(card, aimAt(t, action.to), t, "move");
            } else {
                tap(card, t, "move");
                if (!failed()) tap(aimAt(table_, action.to), table_, "move");
            }
            ++r_.moves;
            break;
        }
        case Action::Flip:
            tap(t.at(action.from).back().name(), t, "flip");
            ++r_.moves;
            break;
        case Action::Draw:
            tap(t.at("PileDraw").back().name(), t, "draw");
            break;
        case Action::Recycle:
            tap("PileDraw", t, "recycle");
            break;
    }
}

// A move the rules refuse, by drag, by tap-then-target or by double tap: near misses (one rank off, the wrong
// colour or suit, a face-down target, a run onto a foundation, no king for an empty column) are preferred.
void Session::tryRefusedMove() {
    struct Try {
        Selection group;
        std::string target;  // a pile
    };
    std::vector<Try> near, far;
    std::vector<std::string> targets(std::begin(kFoundations), std::end(kFoundations));
    for (int i = 1; i <= 7; ++i) targets.push_back(columnName(i));
    if (!table_.at("PileWaste").empty()) targets.push_back("PileWaste");  // never a target
    for (const Place& p : selectable()) {
        const Selection group = Rules::collect(table_, p);
        if (group.index != p.index) continue;
        const CardView& first = table_.at(p.pile)[p.index];
        const bool single = p.index + 1 == table_.at(p.pile).size();
        for (const std::string& target : targets) {
            if (target == p.pile || Rules::allows(table_, group, target)) continue;
            const auto& to = table_.at(target);
            const bool isNear =
                isColumn(target)
                    ? to.empty() || to.back().rank == first.rank + 1 || to.back().red() != first.red()
                    : isFoundation(target) && (!single || to.empty() || first.rank == to.back().rank + 1);
            (isNear ? near : far).push_back({group, target});
        }
    }
    if (near.empty() && far.empty()) return;
    const Try& t = pickFrom(!near.empty() && (far.empty() || pick(4) > 0) ? near : far);
    const std::string card = table_.at(t.group.pile)[t.group.index].name();
    const auto& to = table_.at(t.target);
    const Table before = table_;
    switch (pick(3)) {
        case 0:
            drag(card, aimAt(before, t.target), before, "refused drag");
            break;
        case 1:
            // A face-down top card would turn up at a tap: only a drag can aim at it.
            if (!to.empty() && !to.back().up) {
                drag(card, aimAt(before, t.target), before, "refused drag");
                break;
            }
            tap(card, before, "refused tap move");
            if (!failed()) tap(aimAt(table_, t.target), table_, "refused tap move");
            break;
        default:
            if (t.group.pile == "PileWaste" || isColumn(t.group.pile)) {
                tap(card, before, "double tap");
                if (!failed()) tap(card, table_, "double tap");
            } else {
                drag(card, "Felt", before, "drag off the table");
            }
            break;
    }
}

void Session::pauseAndResume() {
    remember("pause and resume");
    send({{"cmd", "click"}, {"object", "PauseButton"}});
    if (playing_) playSeconds_ += 2 * kFrame;
    Json s = game_.state();
    if (s["gameState"] != "pausing") fail("the pause button left the game " + s["gameState"].dump());
    const int64_t time = s["actualTime"].get<int64_t>();
    // The pause panel keeps the table out of reach, and the clock stops.
    const auto places = selectable();
    if (!places.empty()) {
        const Place& p = pickFrom(places);
        const std::string card = table_.at(p.pile)[p.index].name();
        if (game_.send({{"cmd", "tap"}, {"object", card}}).value("ok", false))
            fail("a paused game let " + card + " be tapped");
    }
    send({{"cmd", "frames"}, {"n", 4}, {"dt", kSettle}});
    s = game_.state();
    if (s["actualTime"].get<int64_t>() != time) fail("the clock ran during the pause");
    if (parse(s) != table_) fail("the table changed during the pause: " + s["piles"].dump());
    send({{"cmd", "click"}, {"object", "ButtonResume"}});
    if (playing_) playSeconds_ += kFrame;  // the release frame plays again
    s = game_.state();
    if (s["gameState"] != "playing") fail("the resume button left the game " + s["gameState"].dump());
    if (selectionOf(s) != namesOf(table_, rules_.selection))
        fail("the pause changed the selection: " + s["dragPile"].dump());
    if (s["countDuplicateTableClick"].get<int>() != rules_.counter) fail("the pause changed the tap counter");
    checkScore(s, "pause and resume");
    settle();
}

void Session::openAndCancelQuestion() {
    const char* button = pick(2) ? "NewGameButton" : "ButtonBackToMenu";
    remember(std::string(button) + " then Cancel");
    send({{"cmd", "click"}, {"object", button}});
    Json s = game_.state();
    if (s["dialogs"].size() != 1) fail(std::string(button) + " asked " + s["dialogs"].dump());
    send({{"cmd", "click"}, {"object", "ButtonCancel"}});
    if (playing_) playSeconds_ += 4 * kFrame;
    s = game_.state();
    if (!s["dialogs"].empty() || s["scene"] != options_.scene || s["gameState"] != "playing")
        fail(std::string(button) + " then Cancel left " + s["scene"].dump() + " " + s["gameState"].dump() +
             " with dialogs " + s["dialogs"].dump());
    if (parse(s) != table_)
        fail(std::string(button) + " then Cancel changed the table: " + s["piles"].dump());
    checkScore(s, std::string(button) + " then Cancel");
    settle();
}

void Session::pressAutoComplete() {
    if (pick(3) > 0) selectRandom("select before the auto-complete");
    // That tap may have been the second of a double tap, and the last card may have gone up with it.
    if (failed() || !offersAutoComplete(table_) || game_.state()["gameState"] != "playing") return;
    const Expect e = rules_.autoComplete(table_);
    remember("the auto-complete");
    send({{"cmd", "click"}, {"object", "ButtonSolve"}});
    ++r_.actions;
    long suits = 0, gains = 0;
    Json s;
    for (int i = 0; i < 30; ++i) {
        frames(12, kFrame);
        s = game_.state();
        suits += countOf(s["sounds"], "suit");
        gains += countOf(s["sounds"], "win_score");
        if (!s["solving"].get<bool>() && s["gameState"] != "playing") break;
    }
    playing_ = false;  // the win stops the clock
    const std::string what =
        "the auto-complete" + std::string(rules_.selection.none() ? "" : " with a selection");
    if (parse(s) != e.table) fail(what + " left " + s["piles"].dump());
    const auto expectedGains = static_cast<long>(e.points.size());
    if (suits != e.toFoundation || gains != expectedGains)
        fail(what + ": " + std::to_string(suits) + " \"suit\" and " + std::to_string(gains) +
             " \"win_score\" sounds for " + std::to_string(e.toFoundation) + " cards and " +
             std::to_string(expectedGains) + " aces");
    rules_.accept(e, s["countDuplicateTableClick"].get<int>());
    checkScore(s, what);
    table_ = parse(s);
}

void Session::mixedAction() {
    ++r_.mixed;
    const Table& t = table_;
    switch (pick(8)) {
        case 0: {
            // Select, then tap the stock: a draw, or a recycle on the empty stock's frame.
            if (t.at("PileDraw").empty() && t.at("PileWaste").empty()) break;
            selectRandom("select, then the stock");
            if (failed()) break;
            const auto& stock = table_.at("PileDraw");
            tap(stock.empty() ? "PileDraw" : stock.back().name(), table_, "select, then the stock");
            break;
        }
        case 1: {
            // An empty pile's frame, with or without a selection.
            std::vector<std::string> empty;
            for (const auto& [pile, cards] : t)
                if (cards.empty() && (isColumn(pile) || isFoundation(pile))) empty.push_back(pile);
            if (empty.empty()) break;
            if (pick(2)) selectRandom("select, then an empty frame");
            if (!failed()) tap(pickFrom(empty), table_, "an empty frame");
            break;
        }
        case 2:
            selectRandom("select, then the felt");
            if (!failed()) felt(table_, "select, then the felt");
            break;
        case 3:
        case 4:
            tryRefusedMove();
            break;
        case 5: {
            // A drag that carries nothing (a waste card under the top one, a column of face-down cards only),
            // with a selection made before: it neither moves nor taps anything.
            std::vector<std::string> carriesNothing;
            const auto& waste = t.at("PileWaste");
            // Only a fanned card under the top one can be reached.
            if (waste.size() >= 2 && fanned_ >= 2) carriesNothing.push_back(waste[waste.size() - 2].name());
            for (int i = 1; i <= 7; ++i) {
                const auto& column = t.at(columnName(i));
                if (!column.empty() &&
                    std::none_of(column.begin(), column.end(), [](const CardView& c) { return c.up; }))
                    carriesNothing.push_back(column.back().name());
            }
            if (carriesNothing.empty()) break;
            selectRandom("select, then a drag of nothing");
            if (failed()) break;
            const std::string card = pickFrom(carriesNothing);
            drag(card, pick(2) ? card : "Felt", table_, "a drag of nothing");
            break;
        }
        case 6:
            pauseAndResume();
            break;
        default:
            openAndCancelQuestion();
            break;
    }
}

void Session::run() {
    send({{"cmd", "set_setting"},
          {"key", "drawCards"},
          {"type", "int"},
          {"value", options_.drawThree ? 1 : 0}});
    const Json storedBefore = send({{"cmd", "settings"}})["settings"];
    const int64_t totalBefore =
        storedBefore.contains("score") ? storedBefore["score"]["value"].get<int64_t>() : 0;
    Json s = game_.state();
    for (int i = 0; i < 60 && s["gameState"] == "begin"; ++i) {
        send({{"cmd", "frames"}, {"n", 5}, {"dt", 0.1}});
        s = game_.state();
    }
    if (s["gameState"] != "playing") {
        fail("the deal did not end");
        return;
    }
    playing_ = true;
    ticksAtStart_ = s["actualTime"].get<int64_t>();
    scoreAtStart_ = s["ScoreSum"].get<int64_t>();
    rules_.counter = s["countDuplicateTableClick"].get<int>();
    table_ = parse(s);
    // Foundations laid out before play have scored already.
    for (const char* f : kFoundations)
        if (!table_.at(f).empty()) rules_.scored.insert(table_.at(f).front().name());
    settle();

    int useless = 0;  // stock draws and recycles since the last move
    while (r_.actions < options_.maxActions && !failed()) {
        s = game_.state();
        if (s["gameState"] == "gamewon") break;
        table_ = parse(s);
        fanned_ = s["CardsToDraw"].get<int>();
        checkScore(s, "between actions");
        // The button comes with the first layout after every card lies face up in the columns.
        const bool offered = s["ButtonSolve"].get<bool>();
        if (offered != offersAutoComplete(table_) && (offered || mustOffer_))
            fail(std::string("the auto-complete button is ") + (offered ? "shown" : "hidden") + " on " +
                 s["piles"].dump());
        if (failed()) break;
        // Half the games press the auto-complete button as soon as it shows; the others finish by hand.
        if (offered && pressWhenOffered_) {
            ++r_.mixed;
            pressAutoComplete();
            continue;
        }
        if (pick(100) < options_.mixPercent) {
            mixedAction();
            continue;
        }
        const auto action = choose(table_);
        const size_t stockAndWaste = table_.at("PileDraw").size() + table_.at("PileWaste").size();
        if (!action || useless > static_cast<int>(stockAndWaste) + 2) break;
        const bool useful = action->kind == Action::Move || action->kind == Action::Flip;
        useless = useful ? 0 : useless + 1;
        if (options_.undoPercent > 0)
            moveOrUndo(*action);
        else
            strategyMove(*action);
    }

    s = game_.state();
    r_.won = s["gameState"] == "gamewon";
    r_.score = s["ScoreSum"].get<int64_t>();
    r_.modelScore = scoreAtStart_ + rules_.score -
                    (options_.drawThree ? 0 : s["actualTime"].get<int64_t>() - ticksAtStart_);
    for (const char* f : kFoundations) r_.foundationCards += static_cast<int>(s["piles"][f].size());
    if (r_.won) {
        if (s["ButtonSolve"].get<bool>()) fail("the auto-complete button is still shown after the win");
        const Json stored = send({{"cmd", "settings"}})["settings"]["score"]["value"];
        if (stored.get<int64_t>() != totalBefore + std::max<int64_t>(0, r_.score))
            fail("stored total " + stored.dump() + " after a win with " + std::to_string(r_.score));
    }
}

}  // namespace

std::vector<std::string> AutoPlayer::checkTable(const Json& state) {
    std::vector<std::string> problems;
    const Table t = parse(state);
    std::set<std::string> seen;
    size_t total = 0;
    for (const auto& [pile, cards] : t) {
        for (const CardView& c : cards) {
            ++total;
            if (c.suit < 0 || c.suit > 3 || c.rank < 1 || c.rank > 13)
                problems.push_back("no such card " + c.name());
            if (!seen.insert(c.name()).second) problems.push_back(c.name() + " lies on the table twice");
        }
    }
    if (total != 52 || seen.size() != 52)
        problems.push_back(std::to_string(seen.size()) + " different cards on the table");
    if (t.size() != 13) problems.push_back(std::to_string(t.size()) + " piles instead of 13");
    const auto pileOf = [&](const std::string& name) -> const std::vector<CardView>& {
        static const std::vector<CardView> none;
        auto it = t.find(name);
        return it == t.end() ? none : it->second;
    };
    for (const CardView& c : pileOf("PileDraw"))
        if (c.up) problems.push_back("face-up card " + c.name() + " in the stock");
    for (const CardView& c : pileOf("PileWaste"))
        if (!c.up) problems.push_back("face-down card " + c.name() + " in the waste");
    for (const char* f : kFoundations) {
        const auto& cards = pileOf(f);
        for (size_t i = 0; i < cards.size(); ++i) {
            const bool fits =
                cards[i].up && cards[i].suit == cards[0].suit && cards[i].rank == static_cast<int>(i) + 1;
            if (!fits)
                problems.push_back(std::string(f) + " holds " + cards[i].name() + " at place " +
                                   std::to_string(i));
        }
    }
    for (int i = 1; i <= 7; ++i) {
        const auto& cards = pileOf(columnName(i));
        for (size_t k = 1; k < cards.size(); ++k) {
            if (cards[k - 1].up && !cards[k].up)
                problems.push_back(columnName(i) + ": face-down " + cards[k].name() + " on a face-up card");
            if (cards[k - 1].up && cards[k].up &&
                (cards[k].rank + 1 != cards[k - 1].rank || cards[k].red() == cards[k - 1].red()))
                problems.push_back(columnName(i) + ": " + cards[k].name() + " does not fit on " +
                                   cards[k - 1].name());
        }
    }
    return problems;
}

AutoPlayer::Result AutoPlayer::play(const Options& options) {
    DriverProcess game({"--seed", std::to_string(options.seed), "--scene", options.scene});
    return play(game, options);
}

AutoPlayer::Result AutoPlayer::play(DriverProcess& game, const Options& options) {
    Result r;
    r.seed = options.seed;
    Session(game, options, r).run();
    return r;
}

}  // namespace cascade::test
