/*
 * Runs one card game from the deal to the win: it builds the piles and cards, checks and scores
 * moves, keeps the clock, undoes, and stores the game in Settings. cardList owns the cards while
 * the piles hold plain pointers to them, so a move only passes pointers between piles. A move
 * takes a TableState before it changes anything, hands it to recordStep, and sets
 * isUpdateNeccessary and saveDue_; Update does the layout and the save on a later pass. Undo, a
 * continued game and a table laid out at will all go through restoreTable. Start must have built
 * the piles before the other methods use them.
 */
#include "game/GameScript.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include "common/GameRecords.h"
#include "common/SavedGame.h"
#include "common/SettingsKeys.h"
#include "common/SoundConfig.h"
#include "game/Card.h"
#include "game/CardClickEffect.h"
#include "game/Const.h"
#include "game/DragCard.h"
#include "game/DragCheck.h"
#include "game/EndGameEffect.h"
#include "game/PileDeck.h"
#include "game/PileDrag.h"
#include "game/PileSuit.h"
#include "game/PileTable.h"
#include "game/PileWaste.h"
#include "game/RisingText.h"
#include "game/Solve.h"
#include "game/SuggestManager.h"
#include "game/TableState.h"
#include "game/WinBanner.h"
#include "platform/Camera.h"
#include "platform/Log.h"
#include "platform/ParticleSystem.h"
#include "platform/Random.h"
#include "platform/SceneManager.h"
#include "platform/SceneObject.h"
#include "platform/Settings.h"
#include "platform/Text.h"
#include "platform/Texture.h"
#include "platform/Time.h"

namespace cascade {

const char* GameScript::stateName(GameState state) {
    switch (state) {
        case GameState::begin:
            return "begin";
        case GameState::playing:
            return "playing";
        case GameState::pausing:
            return "pausing";
        case GameState::gameover:
            return "gameover";
        case GameState::gamewon:
            return "gamewon";
    }
    return "?";
}

// The table as it stood before a move, with the total the clock had cost by then. Undo compares
// that total with the present one, so that points lost to time are not handed back.
struct GameScript::UndoStep {
    TableState table;
    int64_t clockLoss = 0;
};

// Constructor and destructor are defined here because UndoStep is a complete type only from this
// point on.
GameScript::GameScript() = default;
GameScript::~GameScript() = default;

// Reads the setting afresh on each call, so scoring, clock and draws follow a change at once.
// restoreTable writes the setting back when the table it lays out was played by the other rule.
bool GameScript::drawThree() {
    return Settings::instance().getInt(Keys::drawCards, Keys::drawCardsDefault) != 0;
}

void GameScript::Awake() {
    instance = this;
    cards_ = SceneObject::Find("Cards");
    if (!cards_) Log::error("container not found!");
}

void GameScript::Start() {
    // The drag pile and the tap counter outlive play scenes: no card of an earlier game may stay selected,
    // and no tap of it may count towards a double tap.
    DragCard::ResetCardEffect();
    // Stays hidden until the deal ends or a kept game has been restored.
    if (PauseButton) PauseButton->SetActive(false);
    gameState = GameState::begin;
    instance = this;
    const auto anchorPosition = [](SceneObject* anchor) { return anchor ? anchor->position() : Vec3{}; };
    // The piles are made before any card exists, since setUpTable puts the cards into the stock
    // and hands the pile pointers to DragCheck. A missing anchor puts its pile at the origin
    // instead of stopping the game.
    deckPile = std::make_unique<PileDeck>(*this, anchorPosition(DeckPosition), "PileDraw");
    wastePile = std::make_unique<PileWaste>(*this, WastePosition, "PileWaste");
    for (int i = 6; i >= 0; --i) {
        SceneObject* anchor =
            i < static_cast<int>(TablePosition.size()) ? TablePosition[static_cast<size_t>(i)] : nullptr;
        // Names count from 1 while the array counts from 0, so index 0 is "PileTable1". getPile
        // finds piles by these names, so they must stay distinct.
        tablePile[static_cast<size_t>(i)] =
            std::make_unique<PileTable>(*this, anchorPosition(anchor), "PileTable" + std::to_string(i + 1));
    }
    static const char* suitNames[4] = {"PileDiamond", "PileHeart", "PileSpade", "PileClub"};
    for (size_t i = 0; i < 4; ++i) {
        SceneObject* anchor = i < SuitPosition.size() ? SuitPosition[i] : nullptr;
        suitPile[i] = std::make_unique<PileSuit>(*this, anchorPosition(anchor), suitNames[i]);
    }
    if (ButtonSolve) ButtonSolve->SetAsLastSibling();
    placeSolveButton();
    // The request is used up by reading it: a later Start deals a new game unless it is asked for
    // again.
    const bool continuing = std::exchange(SavedGame::continueRequested, false);
    // Leaves before the counter below, so a continued game is not counted a second time.
    if (continuing && continueSavedGame()) return;
    // Must run before the new game's first save overwrites the kept one. After a refused
    // continuation the kept game is already discarded, and nothing is recorded here.
    replaceKeptGame();
    initGame();
    Settings& settings = Settings::instance();
    settings.addToInt(Keys::soVanBaiDaChoi, 1);
    settings.save();
}

void GameScript::OnDestroy() {
    // The app ends or its window closes with the game in progress: the clock and the pause are kept too. A
    // game forgotten on purpose (a new game, leaving through the warning, a win) stays forgotten.
    if (SavedGame::exists()) saveGame();
    // The drag pile outlives the scene; it must not keep references to this game's cards.
    DragCard::ResetDragPile();
}

void GameScript::initGame() {
    Log::info(std::string("State game begin: ") + stateName(gameState));
    gameState = GameState::begin;
    ScoreSum = 0;
    // Fixed from the setting now, and read again at each draw.
    _cardsToWaste = drawThree() ? 3 : 1;
    if (score_value) score_value->text = "0";
    if (time_value) time_value->text = "00:00";
    setUpTable();
    shuffleCards();
    StartCoroutine(distributeCards());
}

// Shared by a new deal and a continued game, and meant to run once per scene: generateCards
// appends to cardList, so a second call would double the deck. Afterwards all 52 cards lie in the
// stock, from where they are dealt or placed.
void GameScript::setUpTable() {
    generateCards();
    setCardDeck(deckSet + 1);
    isUpdateNeccessary = true;
    _solve = std::make_unique<cascade::Solve>(*this);
    _dragChecker = std::make_unique<DragCheck>(
        deckPile.get(), wastePile.get(),
        std::array<PileTable*, 7>{tablePile[0].get(), tablePile[1].get(), tablePile[2].get(),
                                  tablePile[3].get(), tablePile[4].get(), tablePile[5].get(),
                                  tablePile[6].get()},
        getPileSuits());
    if (NewGameButton) NewGameButton->SetActive(true);
}

// The order of creation is a rule that liveCard relies on: a card's index is suit * 13 + rank - 1,
// so suit 2, rank 5 is at 2 * 13 + 5 - 1 = 30. Shuffling changes the pile only, not cardList.
void GameScript::generateCards() {
    for (int suit = 0; suit < 4; ++suit) {
        for (int rank = 1; rank <= 13; ++rank) {
            cardList.push_back(std::make_unique<Card>(suit, rank, *this));
            deckPile->addCard(cardList.back().get());
        }
    }
}

void GameScript::setCardDeck(int deck) {
    for (auto& card : cardList) card->setDeck(deck);
}

void GameScript::shuffleCards() {
    deckPile->shuffle();
}

// Deals column by column: index 0 gets one card, index 6 gets seven, 28 in all, which leaves 24 in
// the stock. The state stays at begin across the waits, and that is what makes Drop, DoubleClick,
// Flip, draw and recycle refuse while the stock is feeding the columns.
Routine GameScript::distributeCards() {
    for (size_t column = 0; column < 7; ++column) {
        PileTable& pile = *tablePile[column];
        for (size_t dealt = 0; dealt <= column; ++dealt) {
            Card* card = deckPile->getCard();
            if (!card) break;
            deckPile->removeCard(card);
            pile.addCard(card);
            // Laid out directly, because Update handles isUpdateNeccessary only in the playing
            // state.
            drawCards();
            PlayAudio("slide");
            co_await WaitForSeconds{Const::ThoiGianChiaBai / 3};
        }
        // Only the last card of a column is turned up, once the column is complete.
        if (Card* top = pile.getCard()) {
            top->flip();
            PlayAudio("flip");
        }
    }
    // Opens the table to moves and starts the clock. The first save is asked for here because
    // saveGame refuses the begin state.
    gameState = GameState::playing;
    if (PauseButton) PauseButton->SetActive(true);
    saveDue_ = true;
}

// The piles are laid out first and the carried cards dealt with last, so that the layout does not
// have the final word on cards in the player's hand.
void GameScript::drawCards() {
    for (Pile* pile : tablePiles()) pile->drawDeck();
    DragCard::holdCarriedCards();
}

// The order is a contract with TableState::piles: 0 is the stock, 1 the waste, 2 to 8 the columns,
// 9 to 12 the foundations. captureTable, restoreTable and layTable match piles by this index, and
// kept games are stored in the same order. Before Start the list is empty.
std::vector<Pile*> GameScript::tablePiles() const {
    std::vector<Pile*> piles;
    if (!deckPile) return piles;
    piles.push_back(deckPile.get());
    piles.push_back(wastePile.get());
    for (const auto& p : tablePile) piles.push_back(p.get());
    for (const auto& p : suitPile) piles.push_back(p.get());
    return piles;
}

void GameScript::PauseGame() {
    if (PausePanel) PausePanel->SetActive(true);
    // Leaving the playing state is what stops the clock, since Update calls tickClock only there.
    gameState = GameState::pausing;
    PlayAudio("click");
}

void GameScript::ResumeGame() {
    if (PausePanel) PausePanel->SetActive(false);
    gameState = GameState::playing;
    PlayAudio("click");
}

void GameScript::Update() {
    // Saving is put off to this point so that the move is complete: drawCardWaste and turnDeck
    // record their step before they move a card. Several changes between two frames also cost only
    // one save.
    if (std::exchange(saveDue_, false)) saveGame();
    switch (gameState) {
        case GameState::gamewon:
            if (Settings::instance().getBool(Keys::endAnimation, Keys::endAnimationDefault))
                playEndAnimation();
            break;
        case GameState::pausing:
            if (PausePanel) PausePanel->SetActive(true);
            break;
        case GameState::playing:
            // Any number of changes since the last frame lead to one layout and one completion
            // check. Outside the playing state the flag stays set and is dealt with when play
            // resumes.
            if (isUpdateNeccessary) {
                drawCards();
                isUpdateNeccessary = false;
                checkSolve();
            }
            tickClock();
            // Runs on every frame of play, but winGame moves the state on to gamewon, so a win is
            // handled once.
            if (std::all_of(suitPile.begin(), suitPile.end(), [](const auto& p) { return p->count() == 13; }))
                winGame();
            break;
        default:
            break;
    }
}

// Called on every frame after a win. Types 1 and 2 start once, guarded by showedEndAnimation, and
// then run by themselves; type 0 repeats its bursts for as long as the scene stays.
void GameScript::playEndAnimation() {
    if (_endAnimationType == 2 && !showedEndAnimation) {
        showedEndAnimation = true;
        EndAnimation3();
    } else if (_endAnimationType == 1 && !showedEndAnimation) {
        showedEndAnimation = true;
        EndAnimation2();
    } else if (_endAnimationType == 0) {
        timer += Time::deltaTime;
        // With a timerInterval of 1 the period is 4: a timer at 9.5 gives one burst and drops to
        // 1.5, so the next burst comes after another 2.5 seconds.
        const float period = 4 * timerInterval;
        if (timer > period) {
            // Periods missed in a long frame (the app was suspended) are skipped, not replayed: one burst
            // now, the next one a period after the last one would have been due.
            timer = std::fmod(timer, period);
            EndAnimation1();
        }
    }
}

void GameScript::EndAnimation1() {
    struct Burst {
        Vec3 position;
        const char* texture;
    };
    static const Burst bursts[4] = {{{-3, -3.5f, -1}, "Textures/Particles/club"},
                                    {{-1.5f, -3.5f, -1}, "Textures/Particles/diamond"},
                                    {{0, -3.5f, -1}, "Textures/Particles/spade"},
                                    {{1.5f, -3.5f, -1}, "Textures/Particles/heart"}};
    // The row keeps its place where the view is wide enough; a narrower view (portrait) gets it shifted and,
    // if need be, squeezed so that every burst, with room for its fountain, lies on screen.
    constexpr float kRoom = 0.5f;
    // Example: a view from -2 to 2 leaves -1.5 to 1.5 after the margins, 3 units for a row of 4.5.
    // The row then starts at -1.5 with a squeeze of 3 / 4.5, and its bursts stand 1 unit apart
    // instead of 1.5.
    const Rect view = Camera::main().worldRect();
    const float left = view.x + kRoom, right = view.x + view.w - kRoom;
    const float rowWidth = bursts[3].position.x - bursts[0].position.x;
    float first = bursts[0].position.x, squeeze = 1;
    if (right - left < rowWidth) {
        first = left;
        // A view narrower than both margins would give a negative width and mirror the row; the
        // floor of 0 puts all bursts in one place instead.
        squeeze = std::max(0.f, right - left) / rowWidth;
    } else {
        first = std::clamp(first, left, right - rowWidth);
    }
    for (const Burst& burst : bursts) {
        SceneObject* firework = Templates::Instantiate("Prefabs/Firework");
        if (!firework) continue;
        const float x = first + (burst.position.x - bursts[0].position.x) * squeeze;
        firework->setPosition({x, burst.position.y, burst.position.z});
        const auto texture = TextureCache::get(burst.texture);
        // The firework and its explosion have separate particle systems, and both need the suit's
        // texture.
        if (auto* own = firework->GetComponent<ParticleSystem>()) own->textures = {texture};
        if (SceneObject* explosion = firework->FindChild("Explosion"))
            if (auto* particles = explosion->GetComponent<ParticleSystem>()) particles->textures = {texture};
        // The row comes again and again, so each firework is given a limited life to keep them
        // from piling up.
        SceneObject::Destroy(firework, 6);
    }
}

// The coroutine is started on the effect component, not on this one, so it belongs to the
// component whose cards and colours it uses.
void GameScript::EndAnimation2() {
    if (blackBG) blackBG->SetActive(true);
    if (auto* effect = gameObject().GetComponent<EndGameEffect>())
        effect->StartCoroutine(effect->BeginFall());
}

void GameScript::EndAnimation3() {
    if (blackBG) blackBG->SetActive(true);
    Templates::Instantiate("Prefab/PhaoHoa", SceneObject::Find("CanvasFX"));
}

// At most one tick per call. The remainder is carried over by subtracting the interval instead of
// setting the timer to zero, so no time is lost between frames; after a long frame the clock
// catches up one tick per frame.
void GameScript::tickClock() {
    timer += Time::deltaTime;
    if (timer <= timerInterval) return;
    timer -= timerInterval;
    // Time costs a point per tick only when single cards are drawn, and the score may fall below
    // zero. clockLoss_ counts the same points apart from the score, for Undo to take off again.
    if (!drawThree()) {
        ScoreSum -= 1;
        clockLoss_ += 1;
    }
    actualTime += 1;
    if (score_value) score_value->text = std::to_string(ScoreSum);
    if (time_value) time_value->text = formatTime(actualTime);
}

// Minutes are not turned into hours: 3725 seconds gives "62:05".
std::string GameScript::formatTime(int seconds) {
    const auto twoDigits = [](int v) { return (v < 10 ? "0" : "") + std::to_string(v); };
    return twoDigits(seconds / 60) + ":" + twoDigits(seconds % 60);
}

std::string GameScript::formatGrouped(int64_t value) {
    const bool negative = value < 0;
    // Work on the magnitude as unsigned so the most negative value does not overflow.
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    std::string digits = std::to_string(magnitude), out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234567 that
        // is before the 2 (six left) and before the 5 (three left), giving "1,234,567". The test
        // on i keeps a comma from leading the number.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return negative ? "-" + out : out;
}

// Entered from Update when all four foundations hold 13 cards. The result is recorded and the kept
// game discarded first, then the screen changes over to the win.
void GameScript::winGame() {
    // The animation uses the clock's timer; adding a whole burst period makes the first burst of
    // type 0 due at once.
    timer += 4 * timerInterval;
    showedEndAnimation = false;
    _endAnimationType = Random::Range(0, 3);
    Settings& settings = Settings::instance();
    // Only a gain goes into the running total, so a game won with a negative score does not lower
    // it.
    if (ScoreSum > 0) settings.setLong(Keys::score, settings.getLong(Keys::score) + ScoreSum);
    // A game given up counts as given up, even when the auto-complete finishes it during the fade; a table
    // laid out won, without a move, was not played.
    if (!abandoned_ && moves_ > 0) recordGame(true);
    // A won game is over: nothing is left to continue. One save keeps the total, the row and that.
    SavedGame::discard();
    // A save still pending from the last move is dropped together with the kept game.
    saveDue_ = false;
    if (total_score) {
        total_score->text = formatGrouped(settings.getLong(Keys::score));
        if (SceneObject* panel = total_score->gameObject().parent()) panel->SetActive(true);
    }
    if (time_value)
        if (SceneObject* panel = time_value->gameObject().parent()) panel->SetActive(false);
    if (winBanner) winBanner->Show(ScoreSum, actualTime, settings.getLong(Keys::score));
    PlayAudio("win");
    if (NewGameButton) NewGameButton->SetActive(false);
    if (PauseButton) PauseButton->SetActive(false);
    if (PausePanel) PausePanel->SetActive(false);
    if (ButtonSolve) ButtonSolve->SetActive(false);
    // The button hidden above comes back after three seconds, leaving the win to be seen first.
    StartCoroutine(showNewGameButtonLater(3));
    gameState = GameState::gamewon;
}

Routine GameScript::showNewGameButtonLater(float seconds) {
    co_await WaitForSeconds{seconds};
    if (NewGameButton) NewGameButton->SetActive(true);
}

// ---- piles by name

Pile* GameScript::getPile(const SceneObject* hitGameobject) const {
    return hitGameobject ? getPile(hitGameobject->name) : nullptr;
}

// Compares names over all the piles and gives null when none matches, which getTargetPile takes to
// mean that a card may have been hit.
Pile* GameScript::getPile(const std::string& name) const {
    for (Pile* pile : tablePiles())
        if (pile->getPileName() == name) return pile;
    return nullptr;
}

// Sets at most one of the two results. A pile's name is tried first, then the object's DragCard;
// if neither fits, both are null.
void GameScript::getTargetPile(const SceneObject* hitGameobject, Pile*& destinationPile,
                               Card*& destinationCard) const {
    destinationPile = nullptr;
    destinationCard = nullptr;
    if (!hitGameobject) return;
    if (Pile* pile = getPile(hitGameobject)) {
        destinationPile = pile;
    } else if (auto* handler = hitGameobject->GetComponent<DragCard>()) {
        destinationCard = handler->getCard();
    }
}

namespace {
// Builds a detached pile from suit, rank and visibility alone, in the same order from bottom to
// top. Changing the copy leaves the live pile and its cards as they are.
std::unique_ptr<Pile> copyOf(const Pile& live) {
    auto copy = std::make_unique<Pile>(live.kind());
    for (const Card* card : live.cards)
        copy->addCopy(card->suitValue(), card->rankValue(), card->isVisible());
    return copy;
}
}  // namespace

std::vector<std::unique_ptr<Pile>> GameScript::GetTablePile() const {
    std::vector<std::unique_ptr<Pile>> out;
    out.reserve(tablePile.size());
    for (const auto& p : tablePile) out.push_back(copyOf(*p));
    return out;
}

std::vector<std::unique_ptr<Pile>> GameScript::GetSuitPile() const {
    std::vector<std::unique_ptr<Pile>> out;
    out.reserve(suitPile.size());
    for (const auto& p : suitPile) out.push_back(copyOf(*p));
    return out;
}

std::unique_ptr<Pile> GameScript::GetWastePile() const {
    return copyOf(*wastePile);
}

std::array<PileSuit*, 4> GameScript::getPileSuits() const {
    return {suitPile[0].get(), suitPile[1].get(), suitPile[2].get(), suitPile[3].get()};
}

void GameScript::PlayAudio(const std::string& type) const {
    SoundConfig::Instance().Play(type);
}

// ---- moves

void GameScript::bringToFront(const Pile& pile) {
    // Going from the bottom card to the top one makes the top card the last sibling, so the order
    // within the pile is kept while the whole pile comes forward.
    for (const Card* card : pile.cards)
        if (card->gameobject) card->gameobject->SetAsLastSibling();
}

bool GameScript::Drop(Pile* hitPile, PileDrag* dragPile, Card* hitCard) {
    if (gameState == GameState::begin || !dragPile || !_dragChecker) return false;
    // Read before the checker runs, because a successful drop takes the cards out of their old
    // pile. Without a source on the drag pile, the first card's own pile is used.
    Pile* source = dragPile->getSourcePile();
    if (!source && dragPile->firstCard()) source = dragPile->firstCard()->getPile();
    // Has to be taken now, since DragCheck moves the cards itself. A refused drop throws it away
    // and leaves no undo step.
    TableState before = captureTable();
    if (!_dragChecker->Drop(hitPile, dragPile, hitCard)) {
        PlayAudio("drop_false");
        // A refused drop needs a layout too, to bring the carried cards back to their places.
        isUpdateNeccessary = true;
        return false;
    }
    recordStep(std::move(before));
    bringToFront(*hitPile);
    if (hitPile->kind() == Pile::Kind::Table) PlayAudio("drop_true");
    if (source && source->kind() == Pile::Kind::Waste) DecreaseWaste();
    if (hitPile->kind() == Pile::Kind::Suit) {
        PlayAudio("suit");
        // What is scored is the foundation's first card, not the one that just arrived. It is
        // marked as scored the first time, so a foundation pays once, when it is opened, and later
        // cards add nothing.
        IncreaseScoreSuit(hitPile, hitPile->firstCard());
    }
    isUpdateNeccessary = true;
    return true;
}

// Sends the drag pile's card to a foundation that the checker picks and returns in hit. As in
// Drop, the source and the snapshot are taken before the move and the step is recorded only on
// success.
void GameScript::DoubleClick(PileDrag* dragPile) {
    if (gameState == GameState::begin || !dragPile || !_dragChecker) return;
    const Pile* source = dragPile->getSourcePile();
    PileSuit* hit = nullptr;
    TableState before = captureTable();
    if (_dragChecker->DoubleClick(dragPile, hit) && hit) {
        recordStep(std::move(before));
        if (source && source->kind() == Pile::Kind::Waste) DecreaseWaste();
        // The card flies over the table to its foundation.
        bringToFront(*hit);
        PlayAudio("suit");
        IncreaseScoreSuit(hit, hit->firstCard());
        // With no CardClickEffect present, the drag pile is emptied here directly.
        if (CardClickEffect* effect = CardClickEffect::instance.get())
            effect->CardDown();
        else
            DragCard::ResetDragPile();
    } else {
        PlayAudio("drop_false");
    }
    isUpdateNeccessary = true;
}

// Acts as a double tap without input. Cards already in the drag pile are the ones sent, so a
// caller that means this card must clear the selection first, as SolveWin does.
void GameScript::sendToFoundation(Card& card) {
    PileDrag* drag = DragCard::dragPile();
    Pile* pile = card.getPile();
    if (!drag || !pile || pile->count() == 0) return;
    // In the waste only the top card can be played.
    if (pile->kind() == Pile::Kind::Waste && &card != pile->getCard()) return;
    if (drag->count() == 0) {
        drag->setSourcePile(pile);
        // Takes the pile's top card, which for a column is the one free to move.
        drag->AddCard(pile->getCard());
    }
    DoubleClick(drag);
    DragCard::ResetCardEffect();
}

bool GameScript::Flip(Card* card) {
    if (gameState == GameState::begin || !card || card->isVisible()) return false;
    // Recorded before the card turns, because IncreaseScoreFlip does the turning as well as the
    // scoring. A flip is thus an undo step of its own.
    recordStep(captureTable());
    IncreaseScoreFlip(card);
    return true;
}

// ---- stock and waste

void GameScript::draw() {
    // The deal takes its cards from the stock: no draws until it is over.
    if (deckPile->count() == 0 || gameState == GameState::begin) return;
    drawCardWaste();
    PlayAudio("slide");
}

void GameScript::recycle() {
    // During the deal the stock still feeds the columns.
    if (gameState != GameState::begin) turnDeck();
}

void GameScript::drawCardWaste() {
    // Drawing and recycling move cards between the stock and the waste: a selection made before refers to a
    // place that is gone.
    DragCard::ResetCardEffect();
    // An empty stock records nothing, so no undo step stands for a draw that changed nothing.
    if (deckPile->count() > 0) recordStep(captureTable());
    _cardsToWaste = drawThree() ? 3 : 1;
    bool found = false;
    for (int i = 0; i < _cardsToWaste; ++i) {
        Card* card = deckPile->getCard();
        // Holds the outcome of the last pass only: with two cards left and three to draw, the
        // third pass finds none, found ends false and the completion check runs at once.
        found = card != nullptr;
        if (!card) continue;
        deckPile->removeCard(card);
        wastePile->addCard(card);
        // Stock cards lie face down, so the card just added to the waste is turned up there.
        wastePile->getCard()->flip();
    }
    if (!found) checkSolve();
    isUpdateNeccessary = true;
}

// Returns whether any card went back. Taking the waste from the top reverses it: a waste of A, B,
// C from bottom to top goes over as C, B, A, which leaves A on top of the stock to be drawn first
// again.
bool GameScript::turnDeck() {
    DragCard::ResetCardEffect();
    if (wastePile->count() > 0) recordStep(captureTable());
    isUpdateNeccessary = true;
    bool moved = false;
    while (Card* card = wastePile->getCard()) {
        wastePile->removeCard(card);
        // Waste cards are face up and must lie face down in the stock.
        card->flip();
        deckPile->addCard(card);
        moved = true;
    }
    if (moved) {
        PlayAudio("turn_deck");
        IncreaseScoreTurnDeck();
    } else {
        checkSolve();
    }
    return moved;
}

// ---- scoring

int64_t GameScript::ScoreOpenSuit() {
    // Drawing three pays three times as much for a foundation, 450 against 150, and four times as
    // much for a flip, 200 against 50. Recycling is free there and costs 77 points otherwise.
    return drawThree() ? 150 * 3 : 150;
}
int64_t GameScript::ScoreFlip() {
    return drawThree() ? 50 * 4 : 50;
}
int64_t GameScript::ScoreTurnDeck() {
    return drawThree() ? 0 : -77;
}

namespace {

// Points lost rise in a soft red instead of the template's gold.
const Color kLossColor = Color::rgba(0xff, 0x7a, 0x6e);

// Score texts start a little left of the place they belong to and one unit towards the viewer.
Vec3 scoreTextAt(const SceneObject* place, float left) {
    const Vec3 p = place ? place->position() : Vec3{};
    return {p.x - left, p.y, -1};
}

}  // namespace

void GameScript::IncreaseScoreSuit(Pile* hitPile, Card* card) {
    // The mark on the card keeps it from paying twice. It is part of the TableState, so undoing
    // the move restores the earlier mark along with the earlier score.
    if (!hitPile || !card || card->didCardScore()) return;
    RisingText::Show("+" + std::to_string(ScoreOpenSuit()), scoreTextAt(hitPile->frame(), 0.6f));
    ScoreSum += ScoreOpenSuit();
    PlayAudio("win_score");
    if (SceneObject* sparkles = Templates::Instantiate("Particles/Sparkles/Partikelsystem")) {
        const Vec3 at = hitPile->frame() ? hitPile->frame()->position() : Vec3{};
        sparkles->setPosition(at + Vec3{0, 0, -1});
        SceneObject::Destroy(sparkles, 3);
    }
    card->hasScored(true);
}

void GameScript::IncreaseScoreFlip(Card* card) {
    if (!card) return;
    PlayAudio("flip");
    // The card is turned here, so callers must not flip it themselves.
    card->flip();
    RisingText::Show("+" + std::to_string(ScoreFlip()), scoreTextAt(card->gameobject.get(), 0.6f));
    ScoreSum += ScoreFlip();
    PlayAudio("win_score");
}

void GameScript::IncreaseScoreTurnDeck() {
    // The penalty is 0 when drawing three, so no text, sound or score change is wanted.
    if (drawThree()) return;
    if (RisingText* text =
            RisingText::Show(std::to_string(ScoreTurnDeck()), scoreTextAt(deckPile->frame(), 0.4f)))
        text->setColor(kLossColor);
    ScoreSum += ScoreTurnDeck();
    PlayAudio("lose_score");
    isUpdateNeccessary = true;
}

void GameScript::Solve() {
    if (_solve) StartCoroutine(SolveWin(_solve->HitCards()));
}

// The list is taken by value because the coroutine outlives the call that made it; a reference
// would dangle after the first wait.
Routine GameScript::SolveWin(std::vector<Card> list) {
    // While set, canUndo refuses, and checkSolve and restoreTable leave the button alone.
    solving = true;
    Log::info("Number of Cards: " + std::to_string(list.size()));
    if (ButtonSolve) ButtonSolve->SetActive(false);
    if (PauseButton) PauseButton->SetActive(false);
    for (const Card& c : list) {
        // Each card goes up as a double tap sends it, which would send a selection instead: the one made
        // before the press, or one made meanwhile (input goes on; a drag in progress is let finish first).
        co_await WaitUntil{[] { return !DragCard::carrying(); }};
        DragCard::ResetCardEffect();
        // The card is looked up anew by suit and rank, since the list holds copies. One no longer
        // in a column, perhaps moved by the player, is logged and skipped.
        if (Card* x = FindCard(c.suitValue(), c.rankValue()); x && x->gameobject) {
            Log::info("Double click");
            sendToFoundation(*x);
        } else {
            Log::error("Khong the tim duoc Card khi xu ly");
        }
        co_await WaitForSeconds{Const::ThoiGianXepBai / 3};
        Log::info(std::to_string(c.suitValue()) + "_" + std::to_string(c.rankValue()));
    }
    solving = false;
    // A table left unfinished (the player moved cards meanwhile) gets its pause button back, and the next
    // layout offers the auto-complete again when it still applies.
    if (gameState != GameState::gamewon) {
        if (PauseButton) PauseButton->SetActive(true);
        isUpdateNeccessary = true;
    }
}

// Searches the columns only. That is enough for the auto-complete, which is offered when stock and
// waste are empty, so a card not found has already gone to a foundation or is nowhere on the
// table.
Card* GameScript::FindCard(int suit, int rang) const {
    for (const auto& column : tablePile)
        for (Card* card : column->cards)
            if (card->suitValue() == suit && card->rankValue() == rang) return card;
    return nullptr;
}

// The auto-complete applies once no column hides a card and both stock and waste are empty. Called
// after each layout in play and when a draw or a recycle finds no cards.
bool GameScript::checkSolve() {
    for (const auto& column : tablePile)
        for (const Card* card : column->cards)
            if (!card->isVisible()) return false;
    if (wastePile->count() > 0 || deckPile->count() > 0) return false;
    if (!solving && ButtonSolve) ButtonSolve->SetActive(true);
    PlayAudio("ding");
    return true;
}

// ---- a table laid out at will

void GameScript::layTable(const std::vector<std::vector<PlacedCard>>& piles) {
    // Starts from the present table to keep its score, time and draw rule; only the piles are
    // replaced. The lists follow the order of tablePiles, and piles without a list become empty.
    TableState table = captureTable();
    for (size_t i = 0; i < TableState::kPiles; ++i) {
        table.piles[i].clear();
        if (i >= piles.size()) continue;
        for (const PlacedCard& placed : piles[i])
            table.piles[i].push_back(
                {placed.card->suitValue(), placed.card->rankValue(), placed.faceUp, false});
    }
    // An opened foundation has scored already.
    for (size_t i = TableState::kPiles - 4; i < TableState::kPiles; ++i)
        if (!table.piles[i].empty()) table.piles[i].front().scored = true;
    layTable(table);
}

void GameScript::layTable(const TableState& table) {
    StopAllCoroutines();  // the deal, if it still runs
    // The old steps belong to a table that is gone. With moves_ at 0 the laid table does not enter
    // the records until a move is made.
    undoSteps_.clear();
    // stepKeysStored_ is left as it is: the next save needs it to delete the stored steps that no
    // longer exist.
    stepsKept_ = 0;
    moves_ = 0;
    if (PauseButton) PauseButton->SetActive(true);
    restoreTable(table);
    saveDue_ = true;
}

// ---- the game kept across a restart

void GameScript::saveGame() {
    // Only a game in play or paused is worth keeping: a deal half done, a won game and an
    // abandoned one are refused here, whoever calls.
    if (abandoned_ || (gameState != GameState::playing && gameState != GameState::pausing)) return;
    Settings& settings = Settings::instance();
    // A kept game forgotten meanwhile is written whole again.
    if (!SavedGame::exists()) stepsKept_ = 0;
    const int steps = undoSteps();
    // Only steps not yet stored are written. Example: five are stored, two are undone and one move
    // is made before the next save. stepsKept_ is then 3 and there are 4 steps, so step 3 is
    // written anew and the leftover key 4 is deleted below.
    for (int i = std::min(stepsKept_, steps); i < steps; ++i) {
        const UndoStep& step = undoSteps_[static_cast<size_t>(i)];
        settings.setString(
            SavedGame::stepKey(i),
            nlohmann::json{{"table", step.table.toJson()}, {"clockLoss", step.clockLoss}}.dump());
    }
    for (int i = steps; i < stepKeysStored_; ++i) settings.deleteKey(SavedGame::stepKey(i));
    stepsKept_ = stepKeysStored_ = steps;
    const nlohmann::json game{{"table", captureTable().toJson()},
                              {"clockLoss", clockLoss_},
                              {"undoSteps", steps},
                              {"moves", moves_}};
    // The main record comes after the steps it counts, and one save call follows them all.
    settings.setString(Keys::savedGame, game.dump());
    settings.save();
}

// Gives the game up for good. The test on abandoned_ keeps a second call from recording the loss
// twice, and once it is set neither saveGame nor winGame stores anything more for this game.
void GameScript::abandonGame() {
    // A game still in the deal, or one without a move, was not played.
    const bool played = gameState == GameState::playing || gameState == GameState::pausing;
    if (!abandoned_ && played && moves_ > 0) recordGame(false);
    abandoned_ = true;
    saveDue_ = false;
    SavedGame::discard();
}

void GameScript::recordGame(bool won) const {
    GameRecords::add({GameRecords::now(), drawThree(), ScoreSum, actualTime, won, moves_});
}

// A kept game that makes way for a new one is entered as lost, with the score, time and draw rule
// it was kept with. One without a move is dropped without a record, and one that cannot be read
// only leaves a warning.
void GameScript::replaceKeptGame() {
    const std::string text = Settings::instance().getString(Keys::savedGame);
    if (!text.empty()) {
        // Parsing is told not to throw: bad text gives a discarded value, which the is_object
        // tests below turn away.
        const nlohmann::json saved = nlohmann::json::parse(text, nullptr, false);
        std::string error = "not a JSON object with a table";
        std::optional<TableState> table;
        if (saved.is_object() && saved.contains("table")) table = TableState::fromJson(saved["table"], error);
        // Without a "moves" field the number of undo steps stands in for the count.
        const auto moves =
            saved.is_object() ? saved.find(saved.contains("moves") ? "moves" : "undoSteps") : saved.end();
        if (!table || moves == saved.end() || !moves->is_number_integer() || moves->get<int64_t>() < 0) {
            Log::warning("Kept game not counted in the statistics: " +
                         (table ? std::string("no count of moves") : error));
        } else if (moves->get<int64_t>() > 0) {
            GameRecords::add({GameRecords::now(), table->drawThree, table->score, table->seconds, false,
                              moves->get<int64_t>()});
        }
    }
    SavedGame::discard();
}

// Reads and checks the whole record before touching the table, so a refusal at any point leaves
// the scene ready for a new deal. On false the kept game has been discarded and Start goes on to
// initGame.
bool GameScript::continueSavedGame() {
    const std::string text = Settings::instance().getString(Keys::savedGame);
    const auto refuse = [](const std::string& why) {
        Log::warning("Saved game refused and discarded: " + why);
        SavedGame::discard();
        return false;
    };
    if (text.empty()) return refuse("none is kept");
    const nlohmann::json saved = nlohmann::json::parse(text, nullptr, false);
    if (saved.is_discarded() || !saved.is_object()) return refuse("not a JSON object");
    // Gives no value when the field is absent, not an integer or negative. Used for the game
    // itself and for each undo step.
    const auto clockLossOf = [](const nlohmann::json& json) -> std::optional<int64_t> {
        auto it = json.find("clockLoss");
        if (it == json.end() || !it->is_number_integer() || it->get<int64_t>() < 0) return std::nullopt;
        return it->get<int64_t>();
    };
    std::string error;
    auto tableField = saved.find("table");
    const std::optional<int64_t> clockLoss = clockLossOf(saved);
    auto stepCount = saved.find("undoSteps");
    if (tableField == saved.end() || !clockLoss || stepCount == saved.end() ||
        !stepCount->is_number_integer() || stepCount->get<int64_t>() < 0)
        return refuse("it needs a table, a clockLoss of 0 or more and a number of undo steps");
    // Games kept before moves were counted have made at least their undo steps.
    auto moveCount = saved.find("moves");
    if (moveCount != saved.end() && (!moveCount->is_number_integer() || moveCount->get<int64_t>() < 0))
        return refuse("its moves must be a count of 0 or more");
    const int64_t moves = moveCount != saved.end() ? moveCount->get<int64_t>() : stepCount->get<int64_t>();
    const std::optional<TableState> table = TableState::fromJson(*tableField, error);
    if (!table) return refuse("the table: " + error);
    std::vector<UndoStep> steps;
    // The first missing key ends the loop with a refusal, so a step count larger than what is
    // stored cannot run on.
    for (int64_t i = 0; i < stepCount->get<int64_t>(); ++i) {
        const std::string which = "undo step " + std::to_string(i + 1);
        const std::string key = SavedGame::stepKey(static_cast<int>(i));
        if (!Settings::instance().hasKey(key)) return refuse(which + " is missing");
        const nlohmann::json entry =
            nlohmann::json::parse(Settings::instance().getString(key), nullptr, false);
        if (!entry.is_object() || !entry.contains("table"))
            return refuse(which + " is not {table, clockLoss}");
        const std::optional<int64_t> stepLoss = clockLossOf(entry);
        std::optional<TableState> before = TableState::fromJson(entry["table"], error);
        if (!before) return refuse(which + ": " + error);
        // The clock's loss only grows during a game, so no step may have a larger one than the
        // game itself. Otherwise Undo would add points instead of taking them off.
        if (!stepLoss || *stepLoss > *clockLoss) return refuse(which + ": clockLoss out of range");
        steps.push_back({std::move(*before), *stepLoss});
    }
    // Creates the cards, all in the stock; restoreTable then clears the piles and puts each card
    // in its place.
    setUpTable();
    restoreTable(*table);
    undoSteps_ = std::move(steps);
    // These steps already lie under their keys, so the next save writes only the ones that follow.
    stepsKept_ = stepKeysStored_ = undoSteps();
    clockLoss_ = *clockLoss;
    moves_ = moves;
    if (PauseButton) PauseButton->SetActive(true);
    // A game kept while paused comes back paused, with its panel showing.
    if (PausePanel) PausePanel->SetActive(gameState == GameState::pausing);
    Log::info("Saved game continued with " + std::to_string(undoSteps_.size()) + " undo steps");
    return true;
}

// ---- the table as a value, and undo

Card* GameScript::liveCard(int suit, int rank) const {
    // The cards are made suit by suit, ace to king, and stay in that order.
    const size_t index = static_cast<size_t>(suit * 13 + rank - 1);
    Card* card = index < cardList.size() ? cardList[index].get() : nullptr;
    // The suit and rank are checked as well as the index, since a wrong pair can still land inside
    // the list: suit 0, rank 14 gives index 13, which is the ace of suit 1, and the result is
    // null.
    return card && card->suitValue() == suit && card->rankValue() == rank ? card : nullptr;
}

// Copies values and no pointers, so a snapshot stays valid however the cards move afterwards, and
// can be written to JSON.
TableState GameScript::captureTable() const {
    TableState table;
    const std::vector<Pile*> piles = tablePiles();
    for (size_t i = 0; i < piles.size() && i < TableState::kPiles; ++i) {
        table.piles[i].reserve(piles[i]->cards.size());
        for (const Card* card : piles[i]->cards)
            table.piles[i].push_back(
                {card->suitValue(), card->rankValue(), card->isVisible(), card->didCardScore()});
    }
    table.cardsToWaste = _cardsToWaste;
    table.score = ScoreSum;
    table.seconds = actualTime;
    table.drawThree = drawThree();
    table.state = gameState;
    return table;
}

void GameScript::restoreTable(const TableState& table) {
    DragCard::ResetCardEffect();
    const std::vector<Pile*> piles = tablePiles();
    // All piles are emptied before any is filled; otherwise a card could stand in its old pile and
    // its new one at the same time.
    for (Pile* pile : piles) pile->Clear();
    for (size_t i = 0; i < piles.size() && i < TableState::kPiles; ++i) {
        for (const TableCard& placed : table.piles[i]) {
            Card* card = liveCard(placed.suit, placed.rank);
            if (!card) continue;
            piles[i]->addCard(card);
            // The side is set directly, not by a flip, because the card may already lie the right
            // way up. The texture has to be set again to match.
            card->frontVisible = placed.faceUp;
            card->setTexture();
            card->hasScored(placed.scored);
        }
    }
    _cardsToWaste = table.cardsToWaste;
    ScoreSum = table.score;
    actualTime = table.seconds;
    gameState = table.state;
    // The draw rule belongs to the table, so the player's setting is changed to it, and drawThree
    // then gives the rule the game was played by.
    if (table.drawThree != drawThree()) {
        Settings::instance().setInt(Keys::drawCards, table.drawThree ? 1 : 0);
        Settings::instance().save();
    }
    if (score_value) score_value->text = std::to_string(ScoreSum);
    if (time_value) time_value->text = formatTime(actualTime);
    // The completion check of the next layout offers the auto-complete again where it still applies.
    if (ButtonSolve && !solving) ButtonSolve->SetActive(false);
    for (const Pile* pile : piles) bringToFront(*pile);
    drawCards();
    // As after any change: the next frame in play re-lays out and runs the completion check.
    isUpdateNeccessary = true;
}

// Takes the table from before the move, though the call may come before or after the cards go.
// moves_ is not lowered by Undo, so it counts the moves made and not the steps still open.
void GameScript::recordStep(TableState before) {
    undoSteps_.push_back({std::move(before), clockLoss_});
    ++moves_;
    saveDue_ = true;
}

int GameScript::undoSteps() const {
    return static_cast<int>(undoSteps_.size());
}

// Undo waits while the auto-complete runs or cards are carried, as both act on the table it would
// replace.
bool GameScript::canUndo() const {
    return gameState == GameState::playing && !solving && !DragCard::carrying() && !undoSteps_.empty();
}

bool GameScript::Undo() {
    if (!canUndo()) return false;
    UndoStep step = std::move(undoSteps_.back());
    undoSteps_.pop_back();
    // If a stored step was just undone, the next move must write its key again, so the count of
    // valid stored steps falls with the list.
    stepsKept_ = std::min(stepsKept_, undoSteps());
    // Undo brings back the table but not the time: the clock keeps its present reading.
    step.table.seconds = actualTime;
    // Example: a step with 200 points and a clock loss of 10, undone when the loss is 25, comes
    // back with 200 - 15 = 185 points.
    step.table.score -= clockLoss_ - step.clockLoss;
    restoreTable(step.table);
    saveDue_ = true;
    // A hint shown was for the table before; the idle time starts again, as after a press.
    if (auto* hints = gameObject().GetComponent<SuggestManager>()) {
        hints->TurnEffectOff();
        hints->timeWaitSuggest = Time::time;
    }
    PlayAudio("slide");
    Log::info("Undo: " + std::to_string(undoSteps_.size()) + " steps left");
    return true;
}

// ---- scene support

Vec2 GameScript::cardSize() const {
    // The first column's anchor sets the size for all cards; without one a size of 1 by 1.4 is
    // used.
    return TablePosition.empty() || !TablePosition[0] ? Vec2{1, 1.4f} : TablePosition[0]->size();
}

void GameScript::placeSolveButton() {
    if (!ButtonSolve || !DeckPosition) return;
    // Centred on the stock's place and inside the stock's outline, whatever the window's size.
    ButtonSolve->setPosition(DeckPosition->position());
    const Vec2 card = cardSize();
    // Seven tenths of the card's shorter side keeps the round button inside the outline. It is
    // divided by the parent's scale because sizes are local: 0.7 world units under a scale of 0.01
    // become 70.
    const float diameter = 0.7f * std::min(card.x, card.y);
    const float parentScale = ButtonSolve->parent() ? ButtonSolve->parent()->lossyScale().x : 1.0f;
    if (parentScale > 0) ButtonSolve->setSize({diameter / parentScale, diameter / parentScale});
}

// Moves the pile frames to their anchors and resizes the cards when the layout of the scene
// changes. A call before Start has made the piles does nothing.
void GameScript::relayout() {
    if (!deckPile) return;
    const auto moveFrame = [this](Pile& pile, SceneObject* anchor) {
        // A pile without a frame or an anchor stays where it is.
        if (SceneObject* frame = pile.frame(); frame && anchor) {
            frame->setPosition(anchor->position());
            frame->setSize(cardSize());
        }
    };
    moveFrame(*deckPile, DeckPosition);
    moveFrame(*wastePile, WastePosition.empty() ? nullptr : WastePosition[0]);
    for (size_t i = 0; i < 7 && i < TablePosition.size(); ++i) moveFrame(*tablePile[i], TablePosition[i]);
    for (size_t i = 0; i < 4 && i < SuitPosition.size(); ++i) moveFrame(*suitPile[i], SuitPosition[i]);
    for (auto& card : cardList)
        if (card->gameobject) card->gameobject->setSize(cardSize());
    placeSolveButton();
    // Done at once instead of through the flag, so the cards follow their frames during the deal
    // and in a pause too.
    drawCards();
}

}  // namespace cascade
