#pragma once
// The controller of one game in the play scene: builds the thirteen piles, creates, shuffles and deals the
// cards, lays the piles out when something changed, runs the clock, and detects the win.
#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace cascade {

class Card;
class DragCheck;
class Pile;
class PileDeck;
class PileDrag;
class PileWaste;
class PileTable;
class PileSuit;
class SceneObject;
class Solve;
class Text;
class WinBanner;
struct TableState;

class GameScript : public Component {
public:
    enum class GameState { begin = 0, playing = 1, pausing = 2, gameover = 3, gamewon = 4 };
    static const char* stateName(GameState state);

    GameScript();
    ~GameScript() override;

    // ---- the table
    std::unique_ptr<PileDeck> deckPile;
    std::unique_ptr<PileWaste> wastePile;
    std::array<std::unique_ptr<PileTable>, 7> tablePile;
    std::array<std::unique_ptr<PileSuit>, 4> suitPile;
    std::vector<std::unique_ptr<Card>> cardList;
    bool isUpdateNeccessary = false;

    // ---- set by the scene
    SceneObject* DeckPosition = nullptr;
    std::vector<SceneObject*> WastePosition;
    std::vector<SceneObject*> TablePosition;
    std::vector<SceneObject*> SuitPosition;
    Text* score_value = nullptr;
    Text* time_value = nullptr;
    Text* total_score = nullptr;
    SceneObject* ButtonSolve = nullptr;
    SceneObject* PausePanel = nullptr;
    SceneObject* PauseButton = nullptr;
    SceneObject* blackBG = nullptr;
    SceneObject* NewGameButton = nullptr;
    WinBanner* winBanner = nullptr;

    // ---- state
    static inline Handle<GameScript> instance;
    static inline GameState gameState = GameState::begin;
    int actualTime = 0;
    float timer = 0;
    float timerInterval = 1;
    int deckSet = 1;
    int _cardsToWaste = 1;
    bool redrawAllowed = true;
    int _endAnimationType = 0;
    bool showedEndAnimation = false;
    bool solving = false;
    int64_t ScoreSum = 0;
    std::unique_ptr<cascade::Solve> _solve;
    std::unique_ptr<DragCheck> _dragChecker;

    // ---- life cycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

    // Makes the cards and deals a new game.
    void initGame();
    void generateCards();
    void setCardDeck(int deck);
    void shuffleCards();
    Routine distributeCards();
    void drawCards();
    void fireUpdate() { isUpdateNeccessary = true; }
    static bool IsGameState(GameState g) { return gameState == g; }
    void PauseGame();
    void ResumeGame();

    // ---- piles by name
    Pile* getPile(const SceneObject* hitGameobject) const;
    Pile* getPile(const std::string& name) const;
    void getTargetPile(const SceneObject* hitGameobject, Pile*& destinationPile,
                       Card*& destinationCard) const;
    // Data-only copies of the columns, the foundations and the waste.
    std::vector<std::unique_ptr<Pile>> GetTablePile() const;
    std::vector<std::unique_ptr<Pile>> GetSuitPile() const;
    std::unique_ptr<Pile> GetWastePile() const;
    std::array<PileSuit*, 4> getPileSuits() const;
    // The thirteen table piles in layout order: stock, waste, columns 1-7, foundations.
    std::vector<Pile*> tablePiles() const;
    void PlayAudio(const std::string& type) const;

    // ---- the table as a value, and undo
    TableState captureTable() const;
    // Puts the table as captured: piles, faces, score-once marks, fan count, score, clock and game state (the
    // draw mode setting too when it differs). The selection ends and the cards glide to their places.
    void restoreTable(const TableState& table);
    // Undo is open in play while steps are left, neither during the auto-complete nor while a drag carries
    // cards; the deal, the pause and the win (other game states) close it.
    bool canUndo() const;
    int undoSteps() const;
    // Puts the table back as it was before the last move, score and marks included. The clock runs on, and
    // what it took off the score (draw one) since that move stays taken off.
    bool Undo();

    // ---- the game kept across a restart (the settings' savedGame and savedGameStep keys)
    // Writes the game in progress to the store in one save: {"table":TABLE,"clockLoss":N,"undoSteps":N,
    // "moves":N} (the moves made, undone ones included), with each undo step not yet written as
    // {"table":TABLE,"clockLoss":N} under its own key (TABLE as TableState::toJson writes it). A game in the
    // deal, won or lost is not kept.
    void saveGame();
    // The player gave this game up (the warning's OK): it is counted as lost in the statistics when a move
    // was made, and forgotten; nothing done until the scene ends (an auto-complete still moving cards during
    // the fade) keeps it again or counts it once more.
    void abandonGame();
    // Lays out the kept game with its undo steps in place of a deal; false (logged, and the kept game
    // forgotten) when there is none or it is not a sound game.
    bool continueSavedGame();

    // ---- the table actions, whatever asked for them (taps, drags, keys, the auto-complete); each one that
    // changes the table is one undo step. Moving a selection to a pile is Drop.
    // Draws from the stock with its sound (not during the deal, nor from an empty stock).
    void draw();
    // Puts the waste back into the empty stock (not during the deal).
    void recycle();
    // Sends the card (or the selection, when there is one) to a foundation that takes it: the waste's top
    // card only, a column's top card; the selection ends either way.
    void sendToFoundation(Card& card);

    // ---- moves (refused while the deal runs)
    // Moves the drag pile's cards onto hitPile if the rules allow it, with its sound, waste count and score.
    bool Drop(Pile* hitPile, PileDrag* dragPile, Card* hitCard);
    // Sends the drag pile's single card to a foundation ("drop_false" when none takes it).
    void DoubleClick(PileDrag* dragPile);
    // Turns a face-down card up and scores; false when nothing happened.
    bool Flip(Card* card);

    // ---- stock and waste
    int CardsToDraw() const { return _cardsToWaste; }
    void drawCardWaste();
    bool turnDeck();
    void DecreaseWaste() {
        if (_cardsToWaste > 0) --_cardsToWaste;
    }
    void allowRedraw(bool redraw) { redrawAllowed = redraw; }
    bool isRedrawAllowed() const { return redrawAllowed; }

    // ---- scoring (values follow the stored draw mode at the moment they are used)
    static int64_t ScoreOpenSuit();
    static int64_t ScoreFlip();
    static int64_t ScoreTurnDeck();
    // The foundation score, once per card mark: the callers pass the foundation's bottom card.
    void IncreaseScoreSuit(Pile* hitPile, Card* card);
    void IncreaseScoreFlip(Card* card);
    void IncreaseScoreTurnDeck();

    // ---- auto-complete
    bool checkSolve();
    // Bound to ButtonSolve: plays the move list of the finder, one card every 0.1 s.
    void Solve();
    Routine SolveWin(std::vector<Card> list);
    // The first live card with this suit and rank in the columns, each searched from its bottom card.
    Card* FindCard(int suit, int rang) const;

    // ---- win animations
    void EndAnimation1();
    void EndAnimation2();
    void EndAnimation3();

    // ---- a table laid out at will (automation and tests)
    struct PlacedCard {
        Card* card = nullptr;
        bool faceUp = false;
    };
    // Puts every card where given (per pile of tablePiles(), bottom card first), marking each foundation's
    // bottom card as scored; the caller guarantees that each of the 52 cards appears exactly once.
    void layTable(const std::vector<std::vector<PlacedCard>>& piles);
    // Lays out an arranged table in place of the one in play: stops the deal, forgets the undo steps and
    // shows the pause button, then restores the table.
    void layTable(const TableState& table);

    // ---- scene support
    SceneObject* cardsContainer() const { return cards_; }
    Vec2 cardSize() const;
    // Moves the pile frames to their anchors after the anchors moved (window resized) and lays the cards out.
    void relayout();
    // Puts the auto-complete button on the stock's place, sized to fit in the stock's outline.
    void placeSolveButton();
    // The clock as shown: minutes (not capped) and seconds, two digits each at least.
    static std::string formatTime(int seconds);
    // A number with group separators (1,234,567).
    static std::string formatGrouped(int64_t value);

private:
    // Makes the 52 cards in the stock and the move checkers.
    void setUpTable();
    void tickClock();
    // Keeps `before` as an undo step.
    void recordStep(TableState before);
    Card* liveCard(int suit, int rank) const;
    void winGame();
    // Adds this game's row to the statistics (written with the next save).
    void recordGame(bool won) const;
    // Counts the kept game, which a new deal replaces, as given up (when a move was made), and forgets it.
    static void replaceKeptGame();
    void playEndAnimation();
    Routine showNewGameButtonLater(float seconds);
    static bool drawThree();
    // Brings the pile's cards to the front of the drawing order, bottom card first.
    static void bringToFront(const Pile& pile);

    SceneObject* cards_ = nullptr;
    struct UndoStep;
    std::vector<UndoStep> undoSteps_;  // the table before each move of this game, the last move last
    int64_t clockLoss_ = 0;            // the points the clock took off the score in this game
    int64_t moves_ = 0;                // the moves made in this game, undone ones included
    bool saveDue_ = false;             // the table changed since the game was last kept
    bool abandoned_ = false;           // given up by the player: never kept again
    int stepsKept_ = 0;                // the leading undo steps the store holds as they are
    int stepKeysStored_ = 0;           // the undo-step keys the store holds
};

}  // namespace cascade
