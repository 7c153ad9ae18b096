#pragma once
// The card input handler, on every card and on the frames of the columns, the foundations and the waste. One drag
// pile (the selection) and one tap counter are shared by all handlers.
#include <memory>
#include <vector>

#include "platform/Component.h"

namespace cascade {

class Card;
class PileDrag;
class SceneObject;

class DragCard : public Component {
public:
    DragCard() { listensTo(kPointerClick); }

    static PileDrag* dragPile();
    static inline int countDuplicateTableClick = 0;

    void setCardScript(Card* card) { cardScript = card; }
    Card* getCard() const { return cardScript; }

    void Start() override;
    void OnPointerClick(PointerEvent& event) override;
    void OnSingleClick();
    void ResetCardEffect();
    static void ResetDragPile();

private:
    Card* cardScript = nullptr;
    static std::unique_ptr<PileDrag>& dragPileStorage();
};

}  // namespace cascade
