#pragma once
// Play by keyboard: a focus ring over the piles and the cards that can be picked, moved by the arrows and
// Tab; Enter or Space selects the focused card or moves the selection onto the focused pile, F sends the
// focused card to a foundation, D draws (or recycles the empty stock), H shows the hint, N asks for a new
// game. The keys call the same table actions as taps. The ring shows from the first key that moves or uses it
// and hides when a pointer goes down, so a player who never touches the keyboard never sees it.
#include <functional>
#include <string>

#include "platform/Component.h"
#include "platform/EventSystem.h"
#include "platform/Object.h"

namespace cascade {

class Card;
class GameScript;
class Pile;
class SceneObject;

class KeyboardPlay : public Component {
public:
    // Set by the scene: asks for a new game (through its confirmation), and whether a dialog is up (keys
    // are ignored then).
    std::function<void()> newGame;
    std::function<bool()> dialogOpen;

    static inline Handle<KeyboardPlay> instance;

    void Awake() override { instance = this; }
    void Update() override;
    void OnDestroy() override;

    // The name of the object the ring is on (a card, or a pile's frame), empty while it is hidden.
    std::string focusName() const;

private:
    void handle(GameScript& game, Input::KeyPress press);
    void handleLetter(GameScript& game, char letter);
    // Moves the focus along its row (the stock, waste and foundations; or the columns), wrapping at the ends.
    void moveInRow(GameScript& game, int step);
    // Moves the focus up or down a column's face-up cards, and on to the nearest pile of the other row past
    // either end.
    void moveInColumn(GameScript& game, int step);
    void activate(GameScript& game);
    void drawOrRecycle(GameScript& game);
    // Keeps the focus on a place that exists: a column's face-up card (or its top card), a pile's top card.
    void settle(GameScript& game);
    Pile* focusedPile(GameScript& game) const;
    Card* focusedCard(GameScript& game) const;
    SceneObject* ringTarget(GameScript& game) const;
    void showRing(GameScript& game);
    void hideRing();

    // The focused place: its pile (an index into GameScript::tablePiles()) and card (an index into the pile,
    // -1 for the pile itself); it starts on the first column.
    int pile_ = 2;
    int card_ = -1;
    bool visible_ = false;
    Handle<SceneObject> ring_;
    Handle<SceneObject> ringOn_;
};

}  // namespace cascade
