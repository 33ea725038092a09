#pragma once
// Base of nodes and components: gives them a weak handle that notices when they are destroyed,
// and an identity of their own.
#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

class Object {
public:
    Object() : alive_(std::make_shared<Object*>(this)), instanceId_(NextInstanceId()) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *alive_ = nullptr; }

    // True from the moment Destroy is called on this object until it is gone (a node's children
    // go with it but are not marked themselves).
    bool IsDestroying() const { return destroying_; }
    // True once Destroy was called on this object or on anything that owns it. Such an object is
    // still there until the end of the phase, but nothing bound to it may call back any more.
    virtual bool Doomed() const { return destroying_; }

    // Unique for the whole run. A new object may be put where an old one died, so bookkeeping
    // that must not mistake one for the other keys on this, never on the address.
    uint64_t InstanceId() const { return instanceId_; }

protected:
    friend class Node;
    friend class Engine;
    template <typename T>
    friend class Weak;
    std::shared_ptr<Object*> alive_;
    bool destroying_ = false;

private:
    static uint64_t NextInstanceId() {
        static std::atomic<uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    uint64_t instanceId_;
};

// A non-owning handle that reads as empty once its object has been deleted.
template <typename T>
class Weak {
public:
    Weak() = default;
    Weak(T* object) {  // NOLINT: implicit on purpose, like a pointer
        if (object) {
            token_ = static_cast<const Object*>(object)->alive_;
            raw_ = object;
        }
    }
    T* Get() const { return token_.expired() || !*token_.lock() ? nullptr : raw_; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Weak& o) const { return Get() == o.Get(); }
    void Reset() {
        token_.reset();
        raw_ = nullptr;
    }
    // Still there and not on its way out (see Object::Doomed).
    bool Live() const {
        T* p = Get();
        return p && !static_cast<const Object*>(p)->Doomed();
    }

private:
    std::weak_ptr<Object*> token_;
    T* raw_ = nullptr;
};

}  // namespace engine
