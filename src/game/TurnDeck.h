#pragma once
// On the stock's frame: a tap there (only reachable when no card covers it, so on the empty stock) turns the
// waste back over.
#include "platform/Component.h"

namespace cascade {

class TurnDeck : public Component {
public:
    TurnDeck() { listensTo(kPointerClick); }
    void OnPointerClick(PointerEvent& event) override;
};

}  // namespace cascade
