#pragma once
// Base of nodes and components: gives them a weak handle that notices when they are destroyed.
#include <memory>

namespace engine {

class Object {
public:
    Object() : alive_(std::make_shared<Object*>(this)) {}
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object() { *alive_ = nullptr; }

    // True from the moment Destroy is called on this object until it is gone (a node's children
    // go with it but are not marked themselves).
    bool IsDestroying() const { return destroying_; }

protected:
    friend class Node;
    friend class Engine;
    template <typename T>
    friend class Weak;
    std::shared_ptr<Object*> alive_;
    bool destroying_ = false;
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
    void Reset() { token_.reset(); raw_ = nullptr; }

private:
    std::weak_ptr<Object*> token_;
    T* raw_ = nullptr;
};

}  // namespace engine
