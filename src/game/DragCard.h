#pragma once
// The card input handler, on every card and on the frames of the columns, the foundations and the waste: taps
// select and move with a shared tap counter (a second counted tap is a double tap, however late it comes),
// drags carry a card or a run and drop it on what lies under the pointer. One drag pile (the selection) and
// one counter are shared by all handlers.
#include <memory>
#include <vector>

#include "platform/Component.h"
#include "platform/Object.h"

namespace cascade {

class Card;
class Pile;
class PileDrag;
class SceneObject;

class DragCard : public Component {
public:
    DragCard() { listensTo(kPointerClick | kBeginDrag | kDrag | kDrop | kEndDrag); }

    static PileDrag* dragPile();
    static inline int countDuplicateTableClick = 0;

    void setCardScript(Card* card) { cardScript = card; }
    Card* getCard() const { return cardScript; }

    void Start() override;
    void OnPointerClick(PointerEvent& event) override;
    void OnBeginDrag(PointerEvent& event) override;
    void OnDrag(PointerEvent& event) override;
    void OnDrop(PointerEvent& event) override;
    void OnEndDrag(PointerEvent& event) override;

    void OnSingleClick();
    // Selects the card's group (with "pick"), brings it to the front and borders it; a pile frame selects
    // nothing.
    static void XuLyClick(Card* cardClick);
    // Sends this handler's card (or the selection) to a foundation; the auto-complete calls it too.
    void OnDoubleClick();
    // Ends the selection (borders and drag pile) and sets the tap counter to 0.
    static void ResetCardEffect();
    static void ResetDragPile();

    // Whether a drag carries the drag pile's cards under the pointer now (rather than a tap selecting them).
    static bool carrying() { return carrying_; }
    // Keeps carried cards under the pointer and in front after a layout: called at the end of every layout.
    static void holdCarriedCards();

private:
    struct Group {
        Pile* source = nullptr;
        std::vector<Card*> cards;
    };
    // The cards a selection or a drag of this card takes: a column's run from the card (or from its lowest
    // face-up card when the card is face down), the waste's top card, a foundation's top card; else none.
    static Group groupOf(Card& card);
    // Puts a group into the (empty) drag pile.
    static void collect(const Group& group);
    static void highlightDragPile();

    Card* cardScript = nullptr;
    std::vector<Handle<SceneObject>> _dsCardDangDiChuyen;  // cards whose hits this drag switched off
    static inline bool carrying_ = false;
    static std::unique_ptr<PileDrag>& dragPileStorage();
};

}  // namespace cascade
