#pragma once
// The falling-cards win animation: the 52 cards leave the foundations one by one, kings first and the suits
// in turn, each spinning along a falling arc and ending in a firework of its own colour.
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace cascade {

class SceneObject;

class EndGameEffect : public Component {
public:
    float speed = 7000;  // spin of a falling card, degrees per second
    float scale = 0.2f;  // sideways step of a falling card per tick, world units
    std::vector<Color> firworkColor;

    void ShowWinEffect() { StartCoroutine(BeginFall()); }
    Routine BeginFall();
    Routine LetFallCard(Handle<SceneObject> card);
    void setBoder(SceneObject& card);
};

}  // namespace cascade
