#pragma once
// Typed calls into Java over JNI: classes by name with their static methods and fields, objects
// with their instance methods, and listener proxies (Java classes of ours whose methods are
// native, forwarding to a game-side object named by a handle). Every call is made from the main
// thread; a Java exception inside a call is logged and cleared, and the call yields its default.
#include <jni.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/java/JavaRuntime.h"

namespace platform::java {

class JavaObject {
public:
    JavaObject() = default;
    // Takes a global reference to `local` (which stays the caller's to release).
    JavaObject(JNIEnv* env, jobject local);
    jobject get() const { return ref_ ? ref_.get() : nullptr; }
    explicit operator bool() const { return get() != nullptr; }

    template <typename R = void, typename... A>
    R Call(const char* method, const char* signature, const A&... args) const;

private:
    std::shared_ptr<std::remove_pointer_t<jobject>> ref_;
};

// Turns game values into JNI values for one call; strings made here are released after it.
class ArgFrame {
public:
    explicit ArgFrame(JNIEnv* env) : env_(env) { env_->PushLocalFrame(16); }
    ~ArgFrame() { env_->PopLocalFrame(nullptr); }
    ArgFrame(const ArgFrame&) = delete;
    ArgFrame& operator=(const ArgFrame&) = delete;

    jvalue operator()(bool v) {
        jvalue j;
        j.z = v ? JNI_TRUE : JNI_FALSE;
        return j;
    }
    jvalue operator()(int v) {
        jvalue j;
        j.i = v;
        return j;
    }
    jvalue operator()(int64_t v) {
        jvalue j;
        j.j = v;
        return j;
    }
    jvalue operator()(const std::string& v) {
        jvalue j;
        j.l = env_->NewStringUTF(v.c_str());
        return j;
    }
    jvalue operator()(const char* v) {
        jvalue j;
        j.l = v ? env_->NewStringUTF(v) : nullptr;
        return j;
    }
    jvalue operator()(const JavaObject& v) {
        jvalue j;
        j.l = v.get();
        return j;
    }
    jvalue operator()(jobject v) {
        jvalue j;
        j.l = v;
        return j;
    }

private:
    JNIEnv* env_;
};

std::string ToString(JNIEnv* env, jstring s);

namespace detail {
template <typename R>
R Invoke(JNIEnv* env, jclass cls, jobject obj, jmethodID id, const jvalue* args);
}  // namespace detail

class JavaClass {
public:
    explicit JavaClass(std::string name);  // dotted or slashed
    const std::string& Name() const { return name_; }
    // The class, found on first use; null (after a log line) when it does not exist.
    jclass Get(JNIEnv* env);

    template <typename R = void, typename... A>
    R CallStatic(const char* method, const char* signature, const A&... args);
    JavaObject GetStaticObject(const char* field, const char* signature);
    template <typename... A>
    JavaObject New(const char* signature, const A&... args);

private:
    std::string name_;
    jclass cls_ = nullptr;  // global reference
};

// The game side of a listener proxy. The Java proxy carries `Handle()`; natives look the owner up
// through Find, which fails once the game-side object is gone.
template <typename T>
class ProxyRegistry {
public:
    static int64_t Add(const std::shared_ptr<T>& owner) {
        State& s = Get();
        std::lock_guard lock(s.mutex);
        const int64_t handle = ++s.next;
        s.owners[handle] = owner;
        return handle;
    }
    static std::weak_ptr<T> Find(int64_t handle) {
        State& s = Get();
        std::lock_guard lock(s.mutex);
        auto it = s.owners.find(handle);
        if (it == s.owners.end()) return {};
        if (it->second.expired()) {
            s.owners.erase(it);
            return {};
        }
        return it->second;
    }

private:
    struct State {
        std::mutex mutex;
        int64_t next = 0;
        std::map<int64_t, std::weak_ptr<T>> owners;
    };
    // Never destroyed: Java threads may still call in while the process exits.
    static State& Get() {
        static State* state = new State();
        return *state;
    }
};

// ---------------------------------------------------------------------------------------------

namespace detail {
template <typename R>
R Invoke(JNIEnv* env, jclass cls, jobject obj, jmethodID id, const jvalue* args) {
    if constexpr (std::is_void_v<R>) {
        obj ? env->CallVoidMethodA(obj, id, args) : env->CallStaticVoidMethodA(cls, id, args);
    } else if constexpr (std::is_same_v<R, bool>) {
        return (obj ? env->CallBooleanMethodA(obj, id, args)
                    : env->CallStaticBooleanMethodA(cls, id, args)) == JNI_TRUE;
    } else if constexpr (std::is_same_v<R, int>) {
        return obj ? env->CallIntMethodA(obj, id, args) : env->CallStaticIntMethodA(cls, id, args);
    } else if constexpr (std::is_same_v<R, std::string>) {
        jobject s = obj ? env->CallObjectMethodA(obj, id, args) : env->CallStaticObjectMethodA(cls, id, args);
        std::string out = ToString(env, static_cast<jstring>(s));
        if (s) env->DeleteLocalRef(s);
        return out;
    } else {
        static_assert(std::is_same_v<R, JavaObject>, "unsupported Java result type");
        jobject o = obj ? env->CallObjectMethodA(obj, id, args) : env->CallStaticObjectMethodA(cls, id, args);
        JavaObject out(env, o);
        if (o) env->DeleteLocalRef(o);
        return out;
    }
}
}  // namespace detail

// A static call on `cls` from any thread that has `env` (the UI thread's runnables use it).
template <typename R = void, typename... A>
R CallStaticOn(JNIEnv* env, jclass cls, const char* method, const char* signature, const A&... args) {
    if (!env || !cls) return R();
    jmethodID id = env->GetStaticMethodID(cls, method, signature);
    if (!id) {
        JavaRuntime::CheckException(env, std::string("looking up ") + method + signature);
        return R();
    }
    ArgFrame frame(env);
    const jvalue values[sizeof...(A) + 1] = {frame(args)...};
    if constexpr (std::is_void_v<R>) {
        detail::Invoke<R>(env, cls, nullptr, id, values);
        JavaRuntime::CheckException(env, std::string("calling ") + method);
    } else {
        R out = detail::Invoke<R>(env, cls, nullptr, id, values);
        if (JavaRuntime::CheckException(env, std::string("calling ") + method)) return R();
        return out;
    }
}

template <typename R, typename... A>
R JavaClass::CallStatic(const char* method, const char* signature, const A&... args) {
    JNIEnv* env = JavaRuntime::Instance().Env();
    jclass cls = env ? Get(env) : nullptr;
    return CallStaticOn<R>(env, cls, method, signature, args...);
}

template <typename... A>
JavaObject JavaClass::New(const char* signature, const A&... args) {
    JNIEnv* env = JavaRuntime::Instance().Env();
    jclass cls = env ? Get(env) : nullptr;
    if (!cls) return {};
    jmethodID id = env->GetMethodID(cls, "<init>", signature);
    if (!id) {
        JavaRuntime::CheckException(env, "looking up a constructor of " + name_);
        return {};
    }
    ArgFrame frame(env);
    const jvalue values[sizeof...(A) + 1] = {frame(args)...};
    jobject o = env->NewObjectA(cls, id, values);
    if (JavaRuntime::CheckException(env, "creating a " + name_) || !o) return {};
    return JavaObject(env, o);
}

template <typename R, typename... A>
R JavaObject::Call(const char* method, const char* signature, const A&... args) const {
    JNIEnv* env = JavaRuntime::Instance().Env();
    if (!env || !get()) return R();
    jclass cls = env->GetObjectClass(get());
    jmethodID id = env->GetMethodID(cls, method, signature);
    env->DeleteLocalRef(cls);
    if (!id) {
        JavaRuntime::CheckException(env, std::string("looking up the method ") + method + signature);
        return R();
    }
    ArgFrame frame(env);
    const jvalue values[sizeof...(A) + 1] = {frame(args)...};
    if constexpr (std::is_void_v<R>) {
        detail::Invoke<R>(env, nullptr, get(), id, values);
        JavaRuntime::CheckException(env, std::string("calling ") + method);
    } else {
        R out = detail::Invoke<R>(env, nullptr, get(), id, values);
        if (JavaRuntime::CheckException(env, std::string("calling ") + method)) return R();
        return out;
    }
}

}  // namespace platform::java
