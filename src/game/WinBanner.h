#pragma once
// The banner of a won game: the game's score, its time and the new stored total. It lies under the cards and
// the effects, so the win animations play over it rather than behind it, and it takes no taps.
#include <cstdint>

#include "platform/Component.h"

namespace cascade {

class Text;

class WinBanner : public Component {
public:
    Text* score = nullptr;
    Text* time = nullptr;
    Text* total = nullptr;
    float popSeconds = 0.35f;  // it grows from a smaller size to its own over this time

    void Awake() override;
    void Update() override;
    // Fills in the figures and shows the banner.
    void Show(int64_t gameScore, int seconds, int64_t storedTotal);

private:
    float shownFor_ = 0;
};

}  // namespace cascade
