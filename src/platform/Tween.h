#pragma once
// Tweens: moves, scales, rotations and fades of scene objects over time, advanced once a frame. A new tween of
// the same kind on the same object replaces the running one. Tweens of destroyed objects simply end.
#include <functional>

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
    static void ScaleTo(SceneObject& object, Vec3 scale, float seconds, Ease ease = Ease::OutCubic);
    static void RotateTo(SceneObject& object, float degrees, float seconds, Ease ease = Ease::Linear);
    // Calls apply(eased progress 0..1) each frame while the object lives; replaces no other tween.
    static void Custom(SceneObject& object, float seconds, std::function<void(float)> apply, Ease ease = Ease::Linear);
    // Ends the object's tweens where they are.
    static void Kill(const SceneObject& object);
    static bool IsMoving(const SceneObject& object);

    static void step(float deltaTime);
    static int count();
    static void clear();
};

}  // namespace cascade
