/*
 * Show fills the labels that are set, resets size and clock, then activates the banner; Update
 * scales it until popSeconds have passed.
 */
#include "game/WinBanner.h"

#include <algorithm>

#include "game/GameScript.h"
#include "platform/SceneObject.h"
#include "platform/Text.h"
#include "platform/Time.h"

namespace cascade {

void WinBanner::Awake() {
    gameObject().SetActive(false);
}

void WinBanner::Show(int64_t gameScore, int seconds, int64_t storedTotal) {
    if (score) score->text = GameScript::formatGrouped(gameScore);
    if (time) time->text = GameScript::formatTime(seconds);
    if (total) total->text = GameScript::formatGrouped(storedTotal);
    shownFor_ = 0;
    gameObject().localScale = {0.8f, 0.8f, 1};
    gameObject().SetActive(true);
}

void WinBanner::Update() {
    if (shownFor_ >= popSeconds) return;
    shownFor_ += Time::unscaledDeltaTime;
    const float t = popSeconds > 0 ? std::min(1.f, shownFor_ / popSeconds) : 1.f;
    // Ease out with a slight overshoot.
    const float u = t - 1;
    // At t = 0 the bracket is 1 - 2.7 + 1.7 = 0, giving 0.8; at 0.5 it gives about 1.02, at 1
    // exactly 1.
    const float s = 0.8f + 0.2f * (1 + 2.7f * u * u * u + 1.7f * u * u);
    gameObject().localScale = {s, s, 1};
}

}  // namespace cascade
