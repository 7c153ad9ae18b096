/*
 * Hands each object a slot index plus generation, and turns such an id back into a pointer only
 * while that same object lives. Construction takes a slot, destruction releases it for reuse, and
 * lookup compares generations. The shared registry has no lock, so callers must not use it from
 * several threads at once.
 */
#include "platform/Object.h"

#include <vector>

namespace cascade {
namespace {

struct Slot {
    Object* object = nullptr;
    uint32_t generation = 1;
};

struct Registry {
    std::vector<Slot> slots{Slot{}};  // slot 0 is never used, so index 0 means "none"
    std::vector<uint32_t> freeSlots;
    int live = 0;
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

Object::Object() {
    Registry& r = registry();
    uint32_t index;
    if (!r.freeSlots.empty()) {
        index = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    r.slots[index].object = this;
    id_ = {index, r.slots[index].generation};
    ++r.live;
}

Object::~Object() {
    Registry& r = registry();
    Slot& slot = r.slots[id_.index];
    slot.object = nullptr;
    // Outdates old ids: after {3,1} dies, slot 3 next issues {3,2}, and looking up {3,1} gives
    // null. Wrapping skips 0, which means no object.
    if (++slot.generation == 0) slot.generation = 1;
    r.freeSlots.push_back(id_.index);
    --r.live;
}

Object* Object::find(ObjectId id) {
    if (!id.valid()) return nullptr;
    Registry& r = registry();
    if (id.index >= r.slots.size()) return nullptr;
    const Slot& slot = r.slots[id.index];
    return slot.generation == id.generation ? slot.object : nullptr;
}

int Object::liveCount() {
    return registry().live;
}

}  // namespace cascade
