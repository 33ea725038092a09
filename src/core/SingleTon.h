#pragma once
// One lazily created, process-wide instance per manager class. Setting the instance to nothing
// only drops the reference: whoever still holds the old object keeps using it.
#include <memory>

template <typename T>
class SingleTon {
public:
    static T& Instance() {
        if (!_instance) _instance = std::make_shared<T>();
        return *_instance;
    }
    // Shared handle, for the rare caller that must keep an instance alive across a reset.
    static std::shared_ptr<T> InstancePtr() {
        Instance();
        return _instance;
    }
    static void SetInstance(std::shared_ptr<T> value) { _instance = std::move(value); }
    static void ResetInstance() { _instance.reset(); }
    static bool HasInstance() { return static_cast<bool>(_instance); }

protected:
    SingleTon() = default;

private:
    static inline std::shared_ptr<T> _instance;
};
