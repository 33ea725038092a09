#include "platform/java/JavaRuntime.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "engine/Log.h"
#include "platform/java/MainThreadQueue.h"

namespace platform::java {

namespace {
using CreateVm = jint (*)(JavaVM**, void**, void*);

std::string Slashed(std::string name) {
    std::replace(name.begin(), name.end(), '.', '/');
    return name;
}
}  // namespace

JavaRuntime& JavaRuntime::Instance() {
    static JavaRuntime* runtime = new JavaRuntime();  // never destroyed: its thread and machine outlive main
    return *runtime;
}

std::vector<std::string> JavaRuntime::JvmCandidates() {
    namespace fs = std::filesystem;
    std::vector<std::string> out;
    auto add = [&](const fs::path& home) {
        const fs::path lib = home / "lib" / "server" / "libjvm.so";
        std::error_code ec;
        if (fs::exists(lib, ec) && std::find(out.begin(), out.end(), lib.string()) == out.end())
            out.push_back(lib.string());
    };
    // A JAVA_HOME someone set is honoured, but nothing needs one: Debian's default-java link, then
    // whatever the java alternative points at, then any OpenJDK installed under /usr/lib/jvm.
    if (const char* home = std::getenv("JAVA_HOME"); home && *home) add(home);
    add("/usr/lib/jvm/default-java");
    std::error_code ec;
    const fs::path java = fs::canonical("/usr/bin/java", ec);
    if (!ec) add(java.parent_path().parent_path());
    std::vector<fs::path> installed;
    for (const auto& entry : fs::directory_iterator("/usr/lib/jvm", ec))
        if (entry.path().filename().string().find("openjdk") != std::string::npos)
            installed.push_back(entry.path());
    std::sort(installed.rbegin(), installed.rend());
    for (const auto& p : installed) add(p);
    return out;
}

void JavaRuntime::AddNatives(const std::string& className, std::vector<NativeMethod> methods) {
    if (State() == RuntimeState::Ready) {
        if (JNIEnv* env = Env()) RegisterNow(env, className, methods);
        return;
    }
    // The start thread takes this list once, before it reports Ready, so natives added before
    // Start are bound by the time a queued call runs.
    std::lock_guard lock(mutex_);
    natives_.emplace_back(className, std::move(methods));
}

void JavaRuntime::Start(RuntimeOptions options) {
    RuntimeState expected = RuntimeState::NotStarted;
    // The exchange lets one caller through; a later call returns here, even after a failed start.
    if (!state_.compare_exchange_strong(expected, RuntimeState::Starting)) return;
    if (!options.disabledReason.empty()) {
        Fail(options.disabledReason);
        return;
    }
    thread_ = std::thread([this, options = std::move(options)]() mutable { Run(std::move(options)); });
    thread_.detach();
}

void JavaRuntime::Fail(const std::string& reason) {
    {
        // Reason and state change under one lock, so a thread that sees Unavailable reads the
        // final reason, and a waiter cannot miss the wake-up between testing the state and going
        // to sleep.
        std::lock_guard lock(mutex_);
        reason_ = reason;
        state_.store(RuntimeState::Unavailable, std::memory_order_release);
    }
    started_.notify_all();
    MainThreadQueue::Java().Push([this] { BecameReadyOnMain(); });
}

void JavaRuntime::Run(RuntimeOptions options) {
    std::string tried;
    void* lib = nullptr;
    for (const std::string& path : JvmCandidates()) {
        lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (lib) {
            engine::Log::Debug("java: loading " + path);
            break;
        }
        tried += std::string(tried.empty() ? "" : "; ") + dlerror();
    }
    if (!lib) {
        Fail(tried.empty() ? "no Java runtime is installed (openjdk-17-jre-headless provides one)" : tried);
        return;
    }
    auto create = reinterpret_cast<CreateVm>(dlsym(lib, "JNI_CreateJavaVM"));
    if (!create) {
        Fail("the Java runtime has no JNI_CreateJavaVM");
        return;
    }
    std::string classPath;
    for (const auto& jar : options.classPath) classPath += (classPath.empty() ? "" : ":") + jar;
    std::vector<std::string> texts = {
        "-Djava.class.path=" + classPath,
        "-Dwardrobe.data=" + options.dataFolder,
        // The game keeps its own signal handlers (SDL's quit on Ctrl-C); a small heap and the
        // quick compiler suit a handful of advert callbacks.
        "-Xrs",
        "-Xmx64m",
        "-XX:+UseSerialGC",
        "-XX:TieredStopAtLevel=1",
    };
    for (const auto& o : options.extraOptions) texts.push_back(o);
    std::vector<JavaVMOption> vmOptions(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) vmOptions[i].optionString = texts[i].data();
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_10;
    args.nOptions = static_cast<jint>(vmOptions.size());
    args.options = vmOptions.data();
    args.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    const jint rc = create(&vm, reinterpret_cast<void**>(&env), &args);
    if (rc != JNI_OK || !vm) {
        Fail("JNI_CreateJavaVM failed with code " + std::to_string(rc));
        return;
    }
    std::vector<std::pair<std::string, std::vector<NativeMethod>>> natives;
    {
        std::lock_guard lock(mutex_);
        natives.swap(natives_);
    }
    for (const auto& [cls, methods] : natives)
        if (!RegisterNow(env, cls, methods)) {
            vm->DetachCurrentThread();
            Fail("the game's Java classes are missing or do not match (" + cls + ")");
            return;
        }
    vm->DetachCurrentThread();
    {
        std::lock_guard lock(mutex_);
        vm_.store(vm, std::memory_order_release);
        state_.store(RuntimeState::Ready, std::memory_order_release);
    }
    started_.notify_all();
    MainThreadQueue::Java().Push([this] { BecameReadyOnMain(); });
}

bool JavaRuntime::RegisterNow(JNIEnv* env, const std::string& className,
                              const std::vector<NativeMethod>& methods) {
    jclass cls = env->FindClass(Slashed(className).c_str());
    if (!cls) {
        CheckException(env, "finding " + className);
        return false;
    }
    std::vector<JNINativeMethod> table;
    for (const auto& m : methods)
        table.push_back(JNINativeMethod{const_cast<char*>(m.name.c_str()),
                                        const_cast<char*>(m.signature.c_str()), m.function});
    const jint rc = env->RegisterNatives(cls, table.data(), static_cast<jint>(table.size()));
    env->DeleteLocalRef(cls);
    if (rc != JNI_OK) {
        CheckException(env, "registering the natives of " + className);
        return false;
    }
    return true;
}

std::string JavaRuntime::UnavailableReason() const {
    std::lock_guard lock(mutex_);
    return reason_;
}

// A timeout and a failed start both give false. True does not mean that the queued calls have run,
// since those still need the main-thread queue to be drained.
bool JavaRuntime::WaitStarted(double timeoutSeconds) {
    std::unique_lock lock(mutex_);
    started_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] {
        const RuntimeState s = state_.load(std::memory_order_acquire);
        return s == RuntimeState::Ready || s == RuntimeState::Unavailable;
    });
    return state_.load() == RuntimeState::Ready;
}

void JavaRuntime::BecameReadyOnMain() {
    if (State() == RuntimeState::Ready) {
        if (readyOnMain_) return;
        readyOnMain_ = true;
        JNIEnv* env = Env();
        if (!env) {
            engine::Log::Error("java: the main thread cannot use the Java machine");
            DropPending("the main thread cannot use the machine");
            return;
        }
        while (!pending_.empty()) {
            auto call = std::move(pending_.front().call);
            pending_.pop_front();
            call(env);
        }
        return;
    }
    if (unavailableSeen_) return;
    unavailableSeen_ = true;
    if (onUnavailable_) onUnavailable_(UnavailableReason());
    DropPending("the machine is not there");
}

void JavaRuntime::DropPending(const std::string& why) {
    std::deque<Pending> pending;
    pending.swap(pending_);
    if (pending.empty()) return;
    size_t handled = 0;
    for (auto& p : pending)
        if (p.otherwise) {
            p.otherwise();
            ++handled;
        }
    engine::Log::Warning("java: " + std::to_string(pending.size()) +
                         " calls made while the machine was starting cannot run (" + why +
                         "): " + std::to_string(handled) + " were handled without it, " +
                         std::to_string(pending.size() - handled) + " dropped");
}

void JavaRuntime::WhenReady(std::function<void(JNIEnv*)> call, std::function<void()> otherwise) {
    if (readyOnMain_) {
        if (JNIEnv* env = Env()) call(env);
        return;
    }
    const RuntimeState s = State();
    if (s == RuntimeState::NotStarted || s == RuntimeState::Unavailable) {
        if (otherwise) otherwise();
        return;
    }
    pending_.push_back({std::move(call), std::move(otherwise)});
}

JNIEnv* JavaRuntime::Env() {
    JavaVM* vm = Vm();
    if (!vm) return nullptr;
    thread_local JNIEnv* env = nullptr;
    if (env) return env;
    void* raw = nullptr;
    if (vm->GetEnv(&raw, JNI_VERSION_10) == JNI_OK) {
        env = static_cast<JNIEnv*>(raw);
        return env;
    }
    // Java knows the thread by its own name (the main thread's is the program's), so that the demo
    // network's call log and a Java thread dump say which of ours called.
    char name[16] = "native";
#ifndef __EMSCRIPTEN__  // the browser has no Java machine to attach to
    pthread_getname_np(pthread_self(), name, sizeof name);
#endif
    JavaVMAttachArgs attach{JNI_VERSION_10, name, nullptr};
    if (const jint rc = vm->AttachCurrentThreadAsDaemon(&raw, &attach); rc != JNI_OK) {
        engine::Log::Error("java: this thread cannot be attached to the Java machine (code " +
                           std::to_string(rc) + ")");
        return nullptr;
    }
    env = static_cast<JNIEnv*>(raw);
    return env;
}

bool JavaRuntime::CheckException(JNIEnv* env, const std::string& during) {
    if (!env || !env->ExceptionCheck()) return false;
    jthrowable error = env->ExceptionOccurred();
    env->ExceptionClear();
    std::string text = "unknown error";
    if (jclass object = env->FindClass("java/lang/Object")) {
        if (jmethodID toString = env->GetMethodID(object, "toString", "()Ljava/lang/String;")) {
            if (auto s = static_cast<jstring>(env->CallObjectMethod(error, toString))) {
                const char* chars = env->GetStringUTFChars(s, nullptr);
                if (chars) text = chars;
                env->ReleaseStringUTFChars(s, chars);
                env->DeleteLocalRef(s);
            }
        }
        env->DeleteLocalRef(object);
    }
    env->ExceptionClear();
    env->DeleteLocalRef(error);
    engine::Log::Warning("java: error while " + during + ": " + text);
    return true;
}

}  // namespace platform::java

// LeakSanitizer's end-of-run check cannot stop a process that hosts a Java machine: its tracer
// faults reading the machine's threads (their thread-local storage), and the machine's own native
// heap, held from the Java heap it cannot scan, would read as leaks anyway. So the check is off in
// exactly the runs that started one; every run without Java (the unit tests, --no-java) is still
// checked, and so is a run whose machine started but could not take the game's classes (what
// that idle machine holds is suppressed entry by entry in tests/lsan.supp). The sanitizer
// runtime asks for this hook by name; other builds never call it.
extern "C" int __lsan_is_turned_off();
extern "C" int __lsan_is_turned_off() {
    // If nothing has used the runtime yet, Instance creates the object but starts no machine, so
    // the state is NotStarted and the leak check stays on.
    const auto s = platform::java::JavaRuntime::Instance().State();
    return s == platform::java::RuntimeState::Starting || s == platform::java::RuntimeState::Ready;
}
