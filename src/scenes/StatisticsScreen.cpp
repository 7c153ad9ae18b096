// The statistics panel over the menu: a board like the options' with the draw-mode switch under its title, a
// scroll view holding the figures and the chart of the last scores, and the reset button at the bottom. The
// figures sit four in a row in a wide window and two in a row in a tall one; in a wide window the chart lies
// below the fold of the scroll view.
#include <array>
#include <string>

#include "platform/Button.h"
#include "platform/Image.h"
#include "platform/RectMask.h"
#include "platform/SceneObject.h"
#include "platform/ScrollRect.h"
#include "platform/Text.h"
#include "scenes/ClickSound.h"
#include "scenes/Scenes.h"
#include "scenes/Ui.h"
#include "shell/StatisticsPanel.h"

namespace cascade {
namespace {

const Color kMuted = Color::rgba(0x5d, 0x66, 0x61);
const Color kSlate = Color::rgba(0x4a, 0x5a, 0x66);
const Color kBrick = Color::rgba(0x9c, 0x3b, 0x2e);
const Color kWell = Color::rgba(0xe9, 0xe2, 0xcf);
const Color kPlate = Color::rgba(0xff, 0xff, 0xff, 0x9c);
const Color kWin = Color::rgba(0x1f, 0x8a, 0x57);
const Color kLoss = Color::rgba(0xc8, 0x5a, 0x3c);

constexpr float kTopBand = 180;     // title, rule and mode switch above the scroll view
constexpr float kBottomBand = 112;  // the reset button below it
constexpr float kSide = 36;
constexpr float kCellHeight = 96;
constexpr float kCellGap = 12;
constexpr float kChartGap = 24;
constexpr float kCaptionHeight = 44;
constexpr float kAxisWidth = 96;

// The figures' captions and the names of their value texts, in StatisticsPanel's order.
constexpr std::array<std::pair<const char*, const char*>, StatisticsPanel::kFigures> kFigureNames{{
    {"GAMES PLAYED", "StatPlayed"},
    {"GAMES WON", "StatWon"},
    {"WIN RATE", "StatWinRate"},
    {"BEST SCORE", "StatBestScore"},
    {"FASTEST WIN", "StatFastestWin"},
    {"CURRENT STREAK", "StatCurrentStreak"},
    {"LONGEST STREAK", "StatLongestStreak"},
    {"TIME PLAYED", "StatTotalTime"},
}};

// Sizes the board for the canvas's shape and lays the figures and the chart out in the scroll view's content.
class StatisticsLayout : public Component {
public:
    // Set by buildStatisticsPanel after the component is added. Update does nothing until board,
    // content and chart are all set, and it passes over a null cell.
    SceneObject* board = nullptr;
    SceneObject* content = nullptr;
    SceneObject* chart = nullptr;
    std::array<SceneObject*, StatisticsPanel::kFigures> cells{};

    void Awake() override { Update(); }
    void Update() override {
        const SceneObject* layer = board ? board->parent() : nullptr;
        if (!layer || !content || !chart) return;
        const Vec2 screen = layer->size();
        const bool tall = screen.y > screen.x;
        // The layout depends only on which way the canvas is longer, so it is redone only when
        // that flips. laidOut_ forces the first pass: tall_ starts false, and a wide window would
        // otherwise be taken as already laid out.
        if (tall == tall_ && laidOut_) return;
        tall_ = tall;
        laidOut_ = true;
        board->setSize(tall ? Vec2{660, 1180} : Vec2{1120, 660});
        const int columns = tall ? 2 : 4;
        // A whole division: the figure count must stay a multiple of four, or the last row gets no
        // room and the chart lies over it.
        const int rows = StatisticsPanel::kFigures / columns;
        for (int i = 0; i < StatisticsPanel::kFigures; ++i) {
            SceneObject* cell = cells[static_cast<size_t>(i)];
            if (!cell) continue;
            const int rowIndex = i / columns;
            const float column = static_cast<float>(i % columns), row = static_cast<float>(rowIndex);
            const float share = 1.0f / static_cast<float>(columns);
            // Each cell spans its column's share of the width and hangs from the content's top
            // edge. Figure 5 in a wide window is row 1, column 1: anchors 0.25 to 0.5, y -108. In
            // a tall one it is row 2, column 1: anchors 0.5 to 1, y -216.
            ui::place(*cell, {column * share, 1}, {(column + 1) * share, 1}, {0.5f, 1},
                      {0, -row * (kCellHeight + kCellGap)}, {-kCellGap, kCellHeight});
        }
        const float figures = static_cast<float>(rows) * (kCellHeight + kCellGap) - kCellGap;
        const float chartHeight = tall ? 420 : 340;
        ui::place(*chart, {0, 1}, {1, 1}, {0.5f, 1}, {0, -figures - kChartGap}, {-kCellGap, chartHeight});
        const Vec2 size = content->size();
        // This height is what the scroll view can scroll through. Wide it is 204 + 24 + 340 + 8 =
        // 576, more than the viewport's 660 - 180 - 112 = 368; tall it is 420 + 24 + 420 + 8 =
        // 872, which fits in 888. The width is passed back unchanged.
        content->setSize({size.x, figures + kChartGap + chartHeight + 8});
    }

private:
    bool tall_ = false;
    bool laidOut_ = false;
};

Button& panelButton(SceneObject& parent, const std::string& name, const std::string& caption, Vec2 size,
                    Color tint, std::function<void()> onClick) {
    Button& button = ui::textButton(parent, name, caption, size, tint, std::move(onClick));
    button.gameObject().AddComponent<ClickSound>();
    // Replaces the size ui::textButton chose, 0.42 of the height, with a larger one. The caption
    // is found by its child name "Text", so the two functions must agree on it.
    button.gameObject().FindChild("Text")->GetComponent<Text>()->fontSize = size.y * 0.46f;
    return button;
}

// Hands the value's Text back through the last parameter, which buildStatisticsPanel binds to the
// panel's slot for this figure. The cell itself takes the given name; the text inside adds "Value"
// to it, as in StatPlayedValue.
SceneObject& figureCell(SceneObject& content, const char* caption, const std::string& name, Text*& value) {
    SceneObject& cell = ui::panel(content, name, "UI/Button", kPlate, 32);
    cell.GetComponent<Image>()->raycastTarget = false;
    Text& title = ui::label(cell, "Caption", caption, 18, kMuted, TextAnchor::UpperCenter, true);
    title.wrap = false;
    title.shrinkToFit = true;
    ui::place(title.gameObject(), {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-16, 26});
    Text& shown = ui::label(cell, name + "Value", "", 38, ui::kInk, TextAnchor::LowerCenter, true);
    shown.wrap = false;
    shown.shrinkToFit = true;
    ui::place(shown.gameObject(), {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {-16, 50});
    value = &shown;
    return cell;
}

// The last parameter is the distance from the legend's right edge to the caption's. The caption is
// 62 wide and the swatch begins 70 in, 8 clear of it. Lost at 0 therefore takes 0 to 90, and Won
// at 92 takes 92 to 182.
void legendEntry(SceneObject& legend, const std::string& name, const std::string& caption, Color color,
                 float right) {
    SceneObject& swatch = ui::panel(legend, name + "Swatch", "UI/Pixel", color);
    swatch.GetComponent<Image>()->raycastTarget = false;
    ui::place(swatch, {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-right - 70, 0}, {20, 20});
    Text& text = ui::label(legend, name + "Legend", caption, 20, ui::kInk, TextAnchor::MiddleLeft);
    ui::place(text.gameObject(), {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-right, 0}, {62, 30});
}

// The chart: a caption with the legend, and the plot with its highest and lowest score at the left.
SceneObject& buildChart(SceneObject& content, StatisticsPanel& panel) {
    SceneObject& chart = ui::panel(content, "Chart", "UI/Button", kPlate, 32);
    chart.GetComponent<Image>()->raycastTarget = false;
    // The 30 is written out here, while the bars are counted by Statistics::kChartGames; change
    // both together.
    Text& caption = ui::label(chart, "ChartCaption", "Scores of the last 30 games", 24, ui::kInk,
                              TextAnchor::MiddleLeft, true);
    caption.wrap = false;
    caption.shrinkToFit = true;
    // Starting 24 in and giving up 220 of the width, the caption ends 196 from the chart's right
    // edge, just short of the legend entries, which reach 12 + 182 = 194.
    ui::place(caption.gameObject(), {0, 1}, {1, 1}, {0, 1}, {24, -10}, {-220, kCaptionHeight});
    SceneObject& legend = chart.CreateChild("Legend");
    ui::place(legend, {0, 1}, {1, 1}, {0.5f, 1}, {0, -10}, {-24, kCaptionHeight});
    legendEntry(legend, "Won", "Won", kWin, 92);
    legendEntry(legend, "Lost", "Lost", kLoss, 0);

    SceneObject& plot = ui::panel(chart, "Plot", "UI/Pixel", Color::rgba(0xff, 0xff, 0xff, 0xb0));
    plot.GetComponent<Image>()->sprite = nullptr;
    plot.GetComponent<Image>()->raycastTarget = false;
    ui::fill(plot, kAxisWidth, 24, 24, kCaptionHeight + 24);
    SceneObject& zero = ui::panel(plot, "ZeroLine", "UI/Pixel", kSlate);
    zero.GetComponent<Image>()->raycastTarget = false;
    ui::place(zero, {0, 0}, {1, 0}, {0.5f, 0.5f}, {0, 0}, {0, 2});
    panel.zeroLine = &zero;
    // The bars are made once and start inactive; the panel receives them in index order, so
    // bars[i] is the object "Bar" plus i.
    for (int i = 0; i < Statistics::kChartGames; ++i) {
        SceneObject& bar = ui::panel(plot, "Bar" + std::to_string(i), "UI/Pixel", kWin);
        auto* image = bar.GetComponent<Image>();
        image->sprite = nullptr;
        image->raycastTarget = false;
        bar.SetActive(false);
        panel.bars.push_back(image);
    }
    // The bars were added after the line, so it moves to the end to be drawn over them.
    zero.SetAsLastSibling();
    const auto axisLabel = [&](const std::string& name, TextAnchor anchor, float y) -> Text& {
        Text& text = ui::label(plot, name, "", 20, kMuted, anchor, true);
        text.wrap = false;
        text.shrinkToFit = true;
        // Anchor and pivot share y, so the high label's top meets the plot's top and the low
        // label's bottom meets its bottom. Both lie left of the plot, 10 clear of it and 82 wide,
        // within the 96 left for the axis.
        ui::place(text.gameObject(), {0, y}, {0, y}, {1, y}, {-10, 0}, {kAxisWidth - 14, 28});
        return text;
    };
    panel.topLabel = &axisLabel("ChartHigh", TextAnchor::UpperRight, 1);
    panel.bottomLabel = &axisLabel("ChartLow", TextAnchor::LowerRight, 0);
    Text& empty = ui::label(plot, "ChartEmpty", "No games yet", 26, kMuted, TextAnchor::MiddleCenter);
    ui::fill(empty.gameObject());
    panel.emptyNote = &empty.gameObject();
    panel.winColor = kWin;
    panel.lossColor = kLoss;
    return chart;
}

}  // namespace

void buildStatisticsPanel(SceneObject& ui) {
    SceneObject& layer = ui.CreateChild("PopupStatistics");
    SceneObject& board = ui::modalBoard(layer, {1120, 660}, "Statistics");
    auto& panel = layer.AddComponent<StatisticsPanel>();
    // The button callbacks outlive this function, so they keep a Handle and test it before each
    // call; an empty one makes the click do nothing.
    const Handle<StatisticsPanel> self(&panel);

    Button& close = ui::iconButton(board, "ButtonCloseStatistics", "close", 56, [self] {
        if (self) self->Close();
    });
    close.gameObject().AddComponent<ClickSound>();
    ui::place(close.gameObject(), {1, 1}, {1, 1}, {0.5f, 0.5f}, {-34, -34}, {56, 56});

    const Vec2 modeSize{170, 56};
    Button& drawOne = panelButton(board, "ButtonStatsDrawOne", "Draw 1", modeSize, ui::kButtonTint, [self] {
        if (self) self->ShowMode(false);
    });
    // Draw 1 ends 6 left of the centre and Draw 3 starts 6 right of it, both 108 to 164 below the
    // top. The size is given again because place overwrites what textButton set.
    ui::place(drawOne.gameObject(), {0.5f, 1}, {0.5f, 1}, {1, 1}, {-6, -108}, modeSize);
    Button& drawThree = panelButton(board, "ButtonStatsDrawThree", "Draw 3", modeSize, kSlate, [self] {
        if (self) self->ShowMode(true);
    });
    ui::place(drawThree.gameObject(), {0.5f, 1}, {0.5f, 1}, {0, 1}, {6, -108}, modeSize);
    panel.drawOneButton = drawOne.gameObject().GetComponent<Image>();
    panel.drawThreeButton = drawThree.gameObject().GetComponent<Image>();
    panel.selectedTint = ui::kButtonTint;
    panel.otherTint = Color::rgba(0x9a, 0xa3, 0x9e);

    SceneObject& viewport = ui::panel(board, "ScrollStatistics", "UI/Pixel", kWell);
    viewport.GetComponent<Image>()->sprite = nullptr;
    ui::place(viewport, {0, 0}, {1, 1}, {0.5f, 0}, {0, kBottomBand}, {-2 * kSide, -kTopBand - kBottomBand});
    viewport.AddComponent<RectMask>();
    auto& scroll = viewport.AddComponent<ScrollRect>();
    SceneObject& content = viewport.CreateChild("ContentStatistics");
    // Pinned to the viewport's top with no height yet; StatisticsLayout sets the height, which
    // extends downward from there.
    ui::place(content, {0, 1}, {1, 1}, {0.5f, 1}, {0, -12}, {-12, 0});
    scroll.content = &content;
    panel.scroll = &scroll;

    auto& layout = layer.AddComponent<StatisticsLayout>();
    layout.board = &board;
    layout.content = &content;
    // One index ties together the caption, the layout's cell and the panel's value slot, so
    // reordering kFigureNames alone would put values under the wrong captions.
    for (size_t i = 0; i < kFigureNames.size(); ++i)
        layout.cells[i] =
            &figureCell(content, kFigureNames[i].first, kFigureNames[i].second, panel.values[i]);
    layout.chart = &buildChart(content, panel);

    Button& reset = panelButton(board, "ButtonResetStatistics", "Reset", {220, 68}, kBrick, [self] {
        if (self) self->AskReset();
    });
    ui::place(reset.gameObject(), {0.5f, 0}, {0.5f, 0}, {0.5f, 0}, {0, 24}, {220, 68});
}

}  // namespace cascade
