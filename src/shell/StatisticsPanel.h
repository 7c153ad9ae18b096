#pragma once
// The statistics panel over the menu (ButtonStatistics): the figures of one draw mode and a chart of the
// scores of its last games, a switch between the two modes, and a reset of the shown mode behind a
// confirmation. The figures are read afresh from the games' rows each time the panel shows them. The back
// key closes the confirmation when it is up, else the panel.
#include <array>
#include <vector>

#include "common/Statistics.h"
#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Image;
class ScrollRect;
class Text;

class StatisticsPanel : public Component {
public:
    // The figures' value texts, in the order of Statistics: played, won, win rate, best score, fastest win,
    // current streak, longest streak, total time.
    static constexpr int kFigures = 8;
    std::array<Text*, kFigures> values{};
    // The mode switch: the shown mode's button wears selectedTint, the other otherTint.
    Image* drawOneButton = nullptr;
    Image* drawThreeButton = nullptr;
    Color selectedTint;
    Color otherTint;
    // The chart: one bar per game (kChartGames, made hidden) in the plot area, the zero line, the highest and
    // lowest score beside the plot, and the note shown while the mode has no games.
    std::vector<Image*> bars;
    SceneObject* zeroLine = nullptr;
    Text* topLabel = nullptr;
    Text* bottomLabel = nullptr;
    SceneObject* emptyNote = nullptr;
    Color winColor;
    Color lossColor;
    ScrollRect* scroll = nullptr;

    void Awake() override;
    void Update() override;

    // Opens the panel on the draw mode the player plays, scrolled to the top.
    void Show();
    void Close();
    bool shown() const;
    bool showsDrawThree() const { return drawThree_; }
    void ShowMode(bool drawThree);
    // Asks before the shown mode's statistics are emptied; OK empties them.
    void AskReset();

private:
    void refresh();
    void drawChart();

    bool drawThree_ = false;
    Statistics figures_;
};

}  // namespace cascade
