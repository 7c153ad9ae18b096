/*
 * Running moves live in one list, with a map from object to list position beside it. MoveTo adds
 * or overwrites an entry, Kill only marks it, and step advances the entries, removes finished ones
 * and rebuilds the map. The two must change together, since MoveTo relies on the map to find the
 * entry it replaces.
 */
#include "platform/Tween.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/SceneObject.h"

namespace cascade {
namespace {

struct Move {
    ObjectId target;
    Vec3 from, to;
    float elapsed = 0, duration = 0;
    Ease ease = Ease::OutCubic;
    bool finished = false;
};

std::vector<Move>& moves() {
    static std::vector<Move> list;
    return list;
}

// Where each object's running move sits in the list, so a replacing move is found at once.
std::unordered_map<uint64_t, size_t>& slots() {
    static std::unordered_map<uint64_t, size_t> map;
    return map;
}

uint64_t slotKey(ObjectId id) {
    return (static_cast<uint64_t>(id.index) << 32) | id.generation;
}

void reindex() {
    auto& map = slots();
    map.clear();
    const auto& list = moves();
    for (size_t i = 0; i < list.size(); ++i) map[slotKey(list[i].target)] = i;
}

}  // namespace

float applyEase(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::OutCubic:
            return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic:
            return t < 0.5f ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::OutQuad:
            return 1 - (1 - t) * (1 - t);
        case Ease::InQuad:
            return t * t;
        // Passes the goal and comes back: t = 0.5 gives about 1.088, while t = 1 gives exactly 1.
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * (t - 1) * (t - 1) * (t - 1) + c1 * (t - 1) * (t - 1);
        }
    }
    return t;
}

void Tween::MoveTo(SceneObject& object, Vec3 worldPosition, float seconds, Ease ease) {
    // Starts from where the object is now, so replacing a move halfway causes no jump.
    Move move{object.id(), object.position(), worldPosition, 0, seconds, ease, false};
    auto& list = moves();
    auto [it, inserted] = slots().try_emplace(slotKey(object.id()), list.size());
    // A killed move not yet removed by step is also found here and overwritten, which makes it run
    // again as the new one.
    if (!inserted && it->second < list.size() && list[it->second].target == object.id()) {
        list[it->second] = move;
        return;
    }
    it->second = list.size();
    list.push_back(move);
}

void Tween::Kill(const SceneObject& object) {
    // Entries stay in place so that the map's positions remain right; count() includes them until
    // the next step.
    for (auto& m : moves())
        if (m.target == object.id()) m.finished = true;
}

bool Tween::IsMoving(const SceneObject& object) {
    for (const auto& m : moves())
        if (m.target == object.id() && !m.finished) return true;
    return false;
}

void Tween::step(float deltaTime) {
    for (Move& m : moves()) {
        if (m.finished) continue;
        auto* object = static_cast<SceneObject*>(Object::find(m.target));
        if (!object) {
            m.finished = true;
            continue;
        }
        m.elapsed += deltaTime;
        // A duration of zero or less finishes on the first step instead of dividing by zero.
        // Progress may exceed 1, but applyEase clamps it.
        const float progress = m.duration <= 0 ? 1.f : m.elapsed / m.duration;
        object->setPosition(lerp(m.from, m.to, applyEase(m.ease, progress)));
        if (progress >= 1.f) m.finished = true;
    }
    // Removal shifts later entries forward, so the map has to be rebuilt afterwards.
    std::erase_if(moves(), [](const Move& m) { return m.finished; });
    reindex();
}

int Tween::count() {
    return static_cast<int>(moves().size());
}

void Tween::clear() {
    moves().clear();
    slots().clear();
}

}  // namespace cascade
