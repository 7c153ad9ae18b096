#pragma once
// Everything that can be referred to weakly (scene objects and components) derives from Object and gets a
// generational id; a Handle holds such an id and answers null once its target is gone.
#include <cstdint>
#include <functional>

namespace cascade {

struct ObjectId {
    uint32_t index = 0;
    uint32_t generation = 0;  // 0 = no object
    bool valid() const { return generation != 0; }
    friend bool operator==(ObjectId, ObjectId) = default;
};

class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ObjectId id() const { return id_; }

    // The live object with this id, or null.
    static Object* find(ObjectId id);
    static int liveCount();

private:
    ObjectId id_;
};

template <class T>
class Handle {
public:
    Handle() = default;
    Handle(const T* target) : id_(target ? target->id() : ObjectId{}) {}  // NOLINT: implicit by design
    T* get() const { return static_cast<T*>(Object::find(id_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    ObjectId id() const { return id_; }
    void reset() { id_ = {}; }
    friend bool operator==(const Handle& a, const Handle& b) { return a.id_ == b.id_; }

private:
    ObjectId id_;
};

}  // namespace cascade
