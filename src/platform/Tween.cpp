#include "platform/Tween.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "platform/SceneObject.h"

namespace cascade {
namespace {

enum class Kind { Move, Scale, Rotate, Custom };

struct Running {
    ObjectId target;
    Kind kind;
    Vec3 from, to;
    float elapsed = 0, duration = 0;
    Ease ease;
    std::function<void(float)> apply;
    bool finished = false;
};

std::vector<Running>& running() {
    static std::vector<Running> list;
    return list;
}

// Where the running tween of an object and kind sits in the list, so a replacing tween is found at once.
std::unordered_map<uint64_t, size_t>& slots() {
    static std::unordered_map<uint64_t, size_t> map;
    return map;
}

uint64_t slotKey(ObjectId id, Kind kind) {
    return (static_cast<uint64_t>(id.index) << 34) ^ (static_cast<uint64_t>(id.generation) << 2) ^
           static_cast<uint64_t>(kind);
}

void start(Running tween) {
    auto& list = running();
    if (tween.kind != Kind::Custom) {
        const uint64_t key = slotKey(tween.target, tween.kind);
        auto [it, inserted] = slots().try_emplace(key, list.size());
        if (!inserted && it->second < list.size() && list[it->second].target == tween.target &&
            list[it->second].kind == tween.kind) {
            list[it->second] = std::move(tween);
            return;
        }
        it->second = list.size();
    }
    list.push_back(std::move(tween));
}

void reindex() {
    auto& map = slots();
    map.clear();
    const auto& list = running();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].kind != Kind::Custom) map[slotKey(list[i].target, list[i].kind)] = i;
}

void applyAt(Running& r, SceneObject& object, float progress) {
    const float e = applyEase(r.ease, progress);
    switch (r.kind) {
        case Kind::Move: object.setPosition(lerp(r.from, r.to, e)); break;
        case Kind::Scale: object.localScale = lerp(r.from, r.to, e); break;
        case Kind::Rotate: object.rotation = lerp(r.from.x, r.to.x, e); break;
        case Kind::Custom: r.apply(e); break;
    }
}

}  // namespace

float applyEase(Ease ease, float t) {
    t = std::clamp(t, 0.f, 1.f);
    switch (ease) {
        case Ease::Linear: return t;
        case Ease::OutCubic: return 1 - (1 - t) * (1 - t) * (1 - t);
        case Ease::InOutCubic: return t < 0.5f ? 4 * t * t * t : 1 - (-2 * t + 2) * (-2 * t + 2) * (-2 * t + 2) / 2;
        case Ease::OutQuad: return 1 - (1 - t) * (1 - t);
        case Ease::InQuad: return t * t;
        case Ease::OutBack: {
            const float c1 = 1.70158f, c3 = c1 + 1;
            return 1 + c3 * (t - 1) * (t - 1) * (t - 1) + c1 * (t - 1) * (t - 1);
        }
    }
    return t;
}

void Tween::MoveTo(SceneObject& object, Vec3 worldPosition, float seconds, Ease ease) {
    start({object.id(), Kind::Move, object.position(), worldPosition, 0, seconds, ease, {}});
}

void Tween::ScaleTo(SceneObject& object, Vec3 scale, float seconds, Ease ease) {
    start({object.id(), Kind::Scale, object.localScale, scale, 0, seconds, ease, {}});
}

void Tween::RotateTo(SceneObject& object, float degrees, float seconds, Ease ease) {
    start({object.id(), Kind::Rotate, {object.rotation, 0, 0}, {degrees, 0, 0}, 0, seconds, ease, {}});
}

void Tween::Custom(SceneObject& object, float seconds, std::function<void(float)> apply, Ease ease) {
    start({object.id(), Kind::Custom, {}, {}, 0, seconds, ease, std::move(apply)});
}

void Tween::Kill(const SceneObject& object) {
    for (auto& r : running())
        if (r.target == object.id()) r.finished = true;
}

bool Tween::IsMoving(const SceneObject& object) {
    for (const auto& r : running())
        if (r.target == object.id() && r.kind == Kind::Move && !r.finished) return true;
    return false;
}

void Tween::step(float deltaTime) {
    auto& list = running();
    const size_t n = list.size();  // tweens started by a custom step begin next frame
    for (size_t i = 0; i < n; ++i) {
        Running& r = list[i];
        if (r.finished) continue;
        auto* object = static_cast<SceneObject*>(Object::find(r.target));
        if (!object) {
            r.finished = true;
            continue;
        }
        r.elapsed += deltaTime;
        const float progress = r.duration <= 0 ? 1.f : r.elapsed / r.duration;
        Running copy = r;  // a custom step may start tweens and move the list
        applyAt(copy, *object, std::min(progress, 1.f));
        if (progress >= 1.f) list[i].finished = true;
    }
    std::erase_if(list, [](const Running& r) { return r.finished; });
    reindex();
}

int Tween::count() { return static_cast<int>(running().size()); }
void Tween::clear() {
    running().clear();
    slots().clear();
}

}  // namespace cascade
