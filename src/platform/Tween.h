#pragma once
// Tweens: glides of scene objects to a world position over time, advanced once a frame. A new move of the
// same object replaces the running one. Moves of destroyed objects simply end.

#include "platform/Math.h"
#include "platform/Object.h"

namespace cascade {

class SceneObject;

enum class Ease { Linear, OutCubic, InOutCubic, OutQuad, InQuad, OutBack };
float applyEase(Ease ease, float t);

class Tween {
public:
    // Moves the object to a world position.
    static void MoveTo(SceneObject& object, Vec3 worldPosition, float seconds, Ease ease = Ease::OutCubic);
    // Ends the object's tweens where they are.
    static void Kill(const SceneObject& object);
    static bool IsMoving(const SceneObject& object);

    static void step(float deltaTime);
    static int count();
    static void clear();
};

}  // namespace cascade
