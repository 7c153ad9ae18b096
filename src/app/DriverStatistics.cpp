// The driver's view of the statistics: "statistics" in the state, with both draw modes' figures computed from
// the games' rows and, while the menu has it, the panel as the player sees it.
#include "app/Driver.h"
#include "common/GameRecords.h"
#include "common/Statistics.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Text.h"
#include "shell/StatisticsPanel.h"

namespace cascade {
namespace {

using Json = Driver::Json;

// A missing figure becomes JSON null, so a reader can tell "no win yet" from a fastest win of 0
// seconds.
Json optional(const std::optional<int64_t>& value) {
    return value ? Json(*value) : Json();
}

Json figuresJson(const Statistics& f) {
    // The games keep the order Statistics::of gives them, oldest first, so the last element is the
    // latest game.
    Json last = Json::array();
    for (const GameRecord& game : f.lastGames)
        last.push_back(
            {{"score", game.score}, {"won", game.won}, {"seconds", game.seconds}, {"moves", game.moves}});
    return {{"played", f.played},
            {"won", f.won},
            {"winRate", f.winRate},
            {"bestScore", optional(f.bestScore)},
            {"fastestWin", optional(f.fastestWin)},
            {"currentStreak", f.currentStreak},
            {"longestStreak", f.longestStreak},
            {"totalSeconds", f.totalSeconds},
            {"lastScores", last}};
}

Json panelJson(const StatisticsPanel& panel) {
    Json values = Json::array();
    // A null text still adds an empty string, which keeps each position in "values" equal to its
    // index in panel.values.
    for (const Text* value : panel.values) values.push_back(value ? value->text : "");
    Json bars = Json::array();
    for (const auto* bar : panel.bars) {
        // Hidden bars are left out, so "bars" can be shorter than panel.bars and its indexes are
        // not slot numbers.
        if (!bar || !bar->gameObject().activeSelf()) continue;
        const Vec2 size = bar->gameObject().size();
        // The win flag is derived from the bar's colour, so it reports what is drawn, not what the
        // record says.
        bars.push_back({{"height", size.y}, {"won", bar->color == panel.winColor}});
    }
    const ScrollRect* scroll = panel.scroll;
    return {{"shown", panel.shown()},
            {"drawThree", panel.showsDrawThree()},
            {"values", values},
            {"bars", bars},
            {"scroll", scroll ? Json(scroll->verticalNormalizedPosition()) : Json()},
            {"scrollOffset", scroll ? Json(scroll->offset()) : Json()},
            {"scrollMax", scroll ? Json(scroll->maxOffset()) : Json()}};
}

}  // namespace

void registerStatisticsCommands(Driver& driver) {
    driver.addStateFields([](Json& s) {
        // The rows are read again at each state request, and one read serves both draw modes, so
        // their figures agree. "games" counts the valid records of both modes together.
        const std::vector<GameRecord> records = GameRecords::read();
        Json statistics = {{"games", records.size()},
                           {"drawOne", figuresJson(Statistics::of(records, false))},
                           {"drawThree", figuresJson(Statistics::of(records, true))}};
        // The "panel" key is added only when the popup is found and carries the component;
        // otherwise it is absent, not null.
        if (const SceneObject* popup = findAnyObject("PopupStatistics"))
            if (const auto* panel = popup->GetComponent<StatisticsPanel>())
                statistics["panel"] = panelJson(*panel);
        s["statistics"] = statistics;
    });
}

}  // namespace cascade
