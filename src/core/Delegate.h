#pragma once
// A listener handle for the event bus. Two handles made separately for the same method of the same
// object compare equal, so a widget can remove what it added without keeping the handle around.
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <typeinfo>

#include <cxxabi.h>

#include "engine/Object.h"

namespace detail {
inline std::string Demangle(const char* name) {
    int status = 0;
    char* plain = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = status == 0 && plain ? plain : name;
    std::free(plain);
    return out;
}
}  // namespace detail

template <typename... Args>
class Delegate {
    static_assert(sizeof...(Args) <= 5, "the event bus carries at most five arguments");

public:
    using Function = std::function<void(Args...)>;

    // Bound to a method of an object: identity is the pair (object, method). When the object is
    // one of the engine's (a behaviour, a node), the listener lives only as long as it does: a
    // behaviour destroyed without removing itself is never called again.
    template <typename C>
    Delegate(C* target, void (C::*method)(Args...))
        : target_(target), call_([target, method](Args... a) { (target->*method)(a...); }) {
        static_assert(sizeof(method) <= sizeof(methodId_), "member pointer too large");
        std::memcpy(methodId_.data(), &method, sizeof(method));
        if constexpr (std::is_base_of_v<engine::Object, C>) {
            owned_ = true;
            owner_ = static_cast<engine::Object*>(target);
        }
    }
    // Bound to a free function: identity is the function.
    explicit Delegate(void (*function)(Args...)) : call_(function) {
        static_assert(sizeof(function) <= sizeof(methodId_), "function pointer too large");
        std::memcpy(methodId_.data(), &function, sizeof(function));
    }
    // Any other callable gets an identity of its own; only a copy of this handle removes it.
    explicit Delegate(Function f) : call_(std::move(f)), uniqueId_(NextUniqueId()) {}

    void operator()(Args... args) const {
        if (Alive()) call_(args...);
    }
    // False once the engine object it is bound to is gone.
    bool Alive() const { return !owned_ || owner_.Get() != nullptr; }

    bool operator==(const Delegate& other) const {
        return target_ == other.target_ && methodId_ == other.methodId_ && uniqueId_ == other.uniqueId_;
    }

    // A readable name of the signature, used in the bus's mismatch messages.
    static std::string SignatureName() { return detail::Demangle(typeid(void (*)(Args...)).name()); }

private:
    static uint64_t NextUniqueId() {
        static std::atomic<uint64_t> next{1};
        return next++;
    }

    const void* target_ = nullptr;
    std::array<unsigned char, 16> methodId_{};
    Function call_;
    uint64_t uniqueId_ = 0;
    bool owned_ = false;
    engine::Weak<engine::Object> owner_;
};
