#include "AutoPlayer.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "DriverProcess.h"

namespace cascade::test {
namespace {

using Json = nlohmann::json;

const char* const kFoundations[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
constexpr float kSettle = 0.5f;  // one frame this long lets every glide (0.3 s) end
constexpr double kNewTextAlpha =
    0.85;  // texts this opaque appeared during the last action; older ones sat out a settle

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
    if (const auto& waste = t.at("PileWaste"); !waste.empty()) {
        for (int j = 1; j <= 7; ++j)
            if (fitsColumn(t.at(columnName(j)), waste.back()))
                return Action{Action::Move, "PileWaste", waste.size() - 1, columnName(j)};
    }
    if (!t.at("PileDraw").empty()) return Action{Action::Draw, "PileDraw", 0, ""};
    if (!t.at("PileWaste").empty()) return Action{Action::Recycle, "PileWaste", 0, ""};
    return std::nullopt;
}

// What the table must look like after the action.
Table predict(Table t, const Action& a, bool drawThree, const std::string& doubleTapTarget) {
    switch (a.kind) {
        case Action::Move: {
            auto& from = t[a.from];
            const std::string to = doubleTapTarget.empty() ? a.to : doubleTapTarget;
            t[to].insert(t[to].end(), from.begin() + static_cast<long>(a.index), from.end());
            from.erase(from.begin() + static_cast<long>(a.index), from.end());
            break;
        }
        case Action::Flip:
            t[a.from].back().up = true;
            break;
        case Action::Draw:
            for (int i = 0; i < (drawThree ? 3 : 1) && !t["PileDraw"].empty(); ++i) {
                CardView c = t["PileDraw"].back();
                t["PileDraw"].pop_back();
                c.up = true;
                t["PileWaste"].push_back(c);
            }
            break;
        case Action::Recycle:
            while (!t["PileWaste"].empty()) {
                CardView c = t["PileWaste"].back();
                t["PileWaste"].pop_back();
                c.up = false;
                t["PileDraw"].push_back(c);
            }
            break;
    }
    return t;
}

// The object to aim at for a target pile: its top card, or its frame when empty.
std::string aimAt(const Table& t, const std::string& pile) {
    const auto& cards = t.at(pile);
    return cards.empty() ? pile : cards.back().name();
}

std::string describe(const Action& a) {
    static const char* kinds[] = {"move", "flip", "draw", "recycle"};
    return std::string(kinds[a.kind]) + " " + a.from + "[" + std::to_string(a.index) + "]" +
           (a.to.empty() ? "" : " -> " + a.to);
}

long countOf(const Json& list, const std::string& value) {
    return std::count_if(list.begin(), list.end(), [&](const Json& v) { return v == value; });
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
    if (!state.at("dragPile").empty())
        problems.push_back("cards left selected: " + state.at("dragPile").dump());
    return problems;
}

AutoPlayer::Result AutoPlayer::play(const Options& options) {
    DriverProcess game({"--seed", std::to_string(options.seed), "--scene", options.scene});
    return play(game, options);
}

AutoPlayer::Result AutoPlayer::play(DriverProcess& game, const Options& options) {
    Result r;
    r.seed = options.seed;
    const auto fail = [&](const std::string& what) {
        r.problems.push_back("seed " + std::to_string(options.seed) + ": " + what);
    };
    const auto send = [&](const Json& command) {
        Json answer = game.send(command);
        if (!answer.value("ok", false)) fail(command.dump() + " answered " + answer.dump());
        return answer;
    };
    send({{"cmd", "set_setting"},
          {"key", "drawCards"},
          {"type", "int"},
          {"value", options.drawThree ? 1 : 0}});
    const Json storedBefore = send({{"cmd", "settings"}})["settings"];
    const int64_t totalBefore =
        storedBefore.contains("score") ? storedBefore["score"]["value"].get<int64_t>() : 0;
    Json s = game.state();
    for (int i = 0; i < 60 && s["gameState"] == "begin"; ++i) {
        send({{"cmd", "frames"}, {"n", 5}, {"dt", 0.1}});
        s = game.state();
    }
    if (s["gameState"] != "playing") {
        fail("the deal did not end");
        return r;
    }
    send({{"cmd", "frames"}, {"n", 1}, {"dt", kSettle}});

    int useless = 0;  // stock draws and recycles since the last move
    int variant = static_cast<int>(options.seed % 3);
    while (r.actions < options.maxActions && r.problems.empty()) {
        s = game.state();
        for (const auto& p : checkTable(s)) fail(p);
        if (s.value("countDuplicateTableClick", -1) != 0)
            fail("tap counter left at " + s["countDuplicateTableClick"].dump());
        const int64_t clock = options.drawThree ? 0 : s["actualTime"].get<int64_t>();
        if (s["ScoreSum"].get<int64_t>() != r.scoringEvents - clock)
            fail("ScoreSum " + s["ScoreSum"].dump() + " but the score texts add up to " +
                 std::to_string(r.scoringEvents) + " and the clock took " + std::to_string(clock));
        if (!r.problems.empty() || s["gameState"] == "gamewon") break;

        const Table table = parse(s);
        const auto action = choose(table);
        const size_t stockAndWaste = table.at("PileDraw").size() + table.at("PileWaste").size();
        if (!action || useless > static_cast<int>(stockAndWaste) + 2) break;

        std::string doubleTapTarget;
        const auto tap = [&](const std::string& object) {
            send({{"cmd", "tap"}, {"object", object}});
            ++r.actions;
        };
        switch (action->kind) {
            case Action::Move: {
                const std::string card = table.at(action->from)[action->index].name();
                const bool single = action->index + 1 == table.at(action->from).size();
                const int how = variant++ % 3;
                if (how == 2 && single && isFoundation(action->to)) {
                    // A double tap sends it to the first foundation, in slot order, that takes it.
                    for (const char* f : kFoundations)
                        if (doubleTapTarget.empty() &&
                            fitsFoundation(table.at(f), table.at(action->from)[action->index]))
                            doubleTapTarget = f;
                    tap(card);
                    tap(card);
                } else if (how == 0) {
                    send({{"cmd", "drag"}, {"object", card}, {"to", aimAt(table, action->to)}});
                    ++r.actions;
                } else {
                    tap(card);
                    tap(aimAt(table, action->to));
                }
                ++r.moves;
                useless = 0;
                break;
            }
            case Action::Flip:
                tap(table.at(action->from).back().name());
                ++r.moves;
                useless = 0;
                break;
            case Action::Draw:
                tap(table.at("PileDraw").back().name());
                ++useless;
                break;
            case Action::Recycle:
                tap("PileDraw");
                ++useless;
                break;
        }

        // The piles change at once; the score texts of this action are the fresh ones.
        const Json after = game.state();
        int gains = 0, losses = 0;
        for (const Json& text : after["risingTexts"]) {
            if (text["alpha"].get<double>() < kNewTextAlpha) continue;
            const int64_t value = std::stoll(text["text"].get<std::string>());
            r.scoringEvents += value;
            (value > 0 ? gains : losses) += 1;
        }
        if (countOf(after["sounds"], "win_score") != gains ||
            countOf(after["sounds"], "lose_score") != losses)
            fail(describe(*action) + ": sounds " + after["sounds"].dump() + " for " + std::to_string(gains) +
                 " gains and " + std::to_string(losses) + " losses shown");
        if (parse(after) != predict(table, *action, options.drawThree, doubleTapTarget))
            fail(describe(*action) + " left " + after["piles"].dump());
        send({{"cmd", "frames"}, {"n", 1}, {"dt", kSettle}});
    }

    s = game.state();
    r.won = s["gameState"] == "gamewon";
    r.score = s["ScoreSum"].get<int64_t>();
    for (const char* f : kFoundations) r.foundationCards += static_cast<int>(s["piles"][f].size());
    if (r.won) {
        const Json stored = send({{"cmd", "settings"}})["settings"]["score"]["value"];
        if (stored.get<int64_t>() != totalBefore + std::max<int64_t>(0, r.score))
            fail("stored total " + stored.dump() + " after a win with " + std::to_string(r.score));
    }
    return r;
}

}  // namespace cascade::test
