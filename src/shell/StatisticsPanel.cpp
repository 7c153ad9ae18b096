/*
 * Turns the stored game rows into eight texts and a bar chart for one draw mode. Opening the
 * panel, switching the mode and confirming a reset all end in refresh, which reads the rows again,
 * keeps the result in figures_, writes the texts and then has drawChart draw from that same
 * result. The mode in drawThree_ therefore has to be set before refresh runs.
 */
#include "shell/StatisticsPanel.h"

#include <algorithm>

#include "common/SettingsKeys.h"
#include "common/Utils.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "shell/NotiBoard.h"

namespace cascade {
namespace {

constexpr float kBarGap = 0.18f;         // the share of a bar's slot left free beside it
constexpr float kStubHeight = 3;         // a score of 0 still shows as a bar this tall
constexpr const char* kNone = "\u2013";  // a figure with nothing to show yet

// A board that was never made and one that is hidden both count as no open confirmation.
bool confirmationOpen() {
    const SceneObject* board = NotiBoard::notiBoard();
    return board != nullptr && board->activeInHierarchy();
}

// A clock in seconds as the panel shows it: 0:42, 3:07, 1:02:09.
std::string formatDuration(int64_t seconds) {
    const auto twoDigits = [](int64_t v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    // For 3729 seconds this gives 1 hour and 62 % 60 = 2 minutes, with 9 seconds left: 1:02:09.
    // Minutes are padded only behind an hour.
    const int64_t hours = seconds / 3600, minutes = seconds / 60 % 60;
    if (hours > 0) return std::to_string(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds % 60);
    return std::to_string(minutes) + ":" + twoDigits(seconds % 60);
}

}  // namespace

void StatisticsPanel::Awake() {
    gameObject().SetActive(false);
}

void StatisticsPanel::Update() {
    // While the panel is hidden the key press is left in place for others to handle.
    if (!Input::backPressed || !gameObject().activeInHierarchy()) return;
    // The panel sits before the menu's controller, so the exit flow does not see the key.
    Input::backPressed = false;
    if (confirmationOpen())
        NotiBoard::SetInActive();
    else
        Close();
}

void StatisticsPanel::Show() {
    gameObject().SetAsLastSibling();
    gameObject().SetActive(true);
    ShowMode(Settings::instance().getInt(Keys::drawCards, Keys::drawCardsDefault) != 0);
    if (scroll) scroll->setVerticalNormalizedPosition(1);
}

void StatisticsPanel::Close() {
    gameObject().SetActive(false);
}

bool StatisticsPanel::shown() const {
    return gameObject().activeInHierarchy();
}

void StatisticsPanel::ShowMode(bool drawThree) {
    drawThree_ = drawThree;
    if (drawOneButton) drawOneButton->color = drawThree ? otherTint : selectedTint;
    if (drawThreeButton) drawThreeButton->color = drawThree ? selectedTint : otherTint;
    refresh();
}

void StatisticsPanel::AskReset() {
    const Handle<StatisticsPanel> self(this);
    // The mode is copied as the question is asked, so OK resets the mode the question named even
    // if the panel has switched since.
    const bool mode = drawThree_;
    NotiBoard::Instance().OpenNotiChoosen(std::string("Reset the statistics of draw ") +
                                              (mode ? "three" : "one") +
                                              "? Every game of this mode is forgotten.",
                                          "Reset", "Cancel", "Reset statistics",
                                          [self, mode] {
                                              // The reset needs no panel and runs even when it is
                                              // gone; only the redraw depends on the Handle.
                                              GameRecords::reset(mode);
                                              if (self) self->refresh();
                                          },
                                          {});
}

void StatisticsPanel::refresh() {
    figures_ = Statistics::of(GameRecords::read(), drawThree_);
    const Statistics& f = figures_;
    // The order must match that of values. Counts may show 0, but a rate, best score or fastest
    // win with nothing behind it shows the dash, since 0 would read as a real result.
    const std::string texts[kFigures] = {
        Utils::FormatN0(f.played),
        Utils::FormatN0(f.won),
        f.played > 0 ? std::to_string(f.winPercent()) + "%" : kNone,
        f.bestScore ? Utils::FormatN0(*f.bestScore) : kNone,
        f.fastestWin ? formatDuration(*f.fastestWin) : kNone,
        Utils::FormatN0(f.currentStreak),
        Utils::FormatN0(f.longestStreak),
        formatDuration(f.totalSeconds),
    };
    for (int i = 0; i < kFigures; ++i)
        if (Text* value = values[static_cast<size_t>(i)]) value->text = texts[i];
    drawChart();
}

void StatisticsPanel::drawChart() {
    const std::vector<GameRecord>& games = figures_.lastGames;
    if (emptyNote) emptyNote->SetActive(games.empty());
    // The scale spans 0 and every score shown, so bars of wins rise from the zero line and bars of games
    // that ended below zero hang under it.
    int64_t high = 0, low = 0;
    for (const GameRecord& game : games) {
        high = std::max(high, game.score);
        low = std::min(low, game.score);
    }
    // Scores of 500 and -100 give a span of 600: 500 lands at 1, -100 at 0 and the zero line at
    // 100 / 600, about 0.17. When every score is 0 the span is 1, which avoids dividing by zero.
    // Subtracting as doubles avoids integer overflow.
    const double span = high > low ? static_cast<double>(high) - static_cast<double>(low) : 1.0;
    const auto fraction = [&](int64_t score) {
        return static_cast<float>((static_cast<double>(score) - static_cast<double>(low)) / span);
    };
    const float zero = fraction(0);
    if (zeroLine) {
        zeroLine->SetActive(!games.empty());
        zeroLine->rect.anchorMin = {0, zero};
        zeroLine->rect.anchorMax = {1, zero};
    }
    if (topLabel) topLabel->text = games.empty() ? "" : Utils::FormatN0(high);
    // With no score below zero the zero line is the plot's lower edge, so there is no lowest score
    // to label.
    if (bottomLabel) bottomLabel->text = games.empty() || low == 0 ? "" : Utils::FormatN0(low);
    // The slot width comes from the chart's capacity, not from the number of games, so a few games
    // fill the left part with bars of the usual width.
    const float slot = 1.0f / static_cast<float>(Statistics::kChartGames);
    for (size_t i = 0; i < bars.size(); ++i) {
        Image* bar = bars[i];
        if (!bar) continue;
        SceneObject& object = bar->gameObject();
        object.SetActive(i < games.size());
        if (i >= games.size()) continue;
        const GameRecord& game = games[i];
        const float left = static_cast<float>(i) * slot;
        const float top = std::max(zero, fraction(game.score));
        const float bottom = std::min(zero, fraction(game.score));
        // The gap is split between both sides: a bar covers 0.09 to 0.91 of its slot.
        object.rect.anchorMin = {left + slot * kBarGap / 2, bottom};
        object.rect.anchorMax = {left + slot * (1 - kBarGap / 2), top};
        object.rect.pivot = {0.5f, game.score < 0 ? 1.0f : 0.0f};
        // The anchors alone give a bar its height, except for a score of 0, where top equals
        // bottom. The added height then grows up from the zero line, because the pivot is at the
        // bottom.
        object.rect.sizeDelta = {0, top - bottom > 0 ? 0 : kStubHeight};
        object.anchoredPosition = {0, 0, 0};
        // The colour follows the result, not the sign of the score: a lost game with a positive
        // score rises above the line in lossColor.
        bar->color = game.won ? winColor : lossColor;
    }
}

}  // namespace cascade
