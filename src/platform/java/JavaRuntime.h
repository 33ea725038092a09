#pragma once
// The Java virtual machine the advert bridge talks to. On the desktop the game starts its own
// (Debian's OpenJDK, found without any setting and loaded with dlopen, so the game still runs
// where none is installed); it starts on a background thread so that the first frame does not
// wait for it. Calls made before it is up wait in order and run on the main thread once it is.
#include <jni.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::java {

enum class RuntimeState { NotStarted, Starting, Ready, Unavailable };

struct RuntimeOptions {
    std::vector<std::string> classPath;  // jars
    std::string dataFolder;              // passed to Java as the system property wardrobe.data
    std::string disabledReason;          // non-empty: do not start (the --no-java option)
    std::vector<std::string> extraOptions;
};

struct NativeMethod {
    std::string name, signature;
    void* function = nullptr;
};

class JavaRuntime {
public:
    static JavaRuntime& Instance();

    // Natives of one of our Java classes (dotted or slashed name), registered as soon as the
    // machine is up (at once when it already is). Call from the main thread.
    void AddNatives(const std::string& className, std::vector<NativeMethod> methods);

    // Starts the machine on a background thread; a second call does nothing. Only one machine can
    // exist in a process, so it lives until the process ends.
    void Start(RuntimeOptions options);
    RuntimeState State() const { return state_.load(std::memory_order_acquire); }
    // Why no machine could be had (for the log line that says so).
    std::string UnavailableReason() const;
    // Blocks until the start has succeeded or failed (tests, tools); true when it is up.
    bool WaitStarted(double timeoutSeconds = 30);

    // Main thread: runs `call` now when the machine is up and the main thread has taken note of
    // it, queues it when it is still starting, and drops it when there is none. A call that can
    // never run runs `otherwise` instead, when it has one; of the calls queued while the machine
    // was starting and then failed, the log counts those dropped.
    void WhenReady(std::function<void(JNIEnv*)> call, std::function<void()> otherwise = {});
    // Main thread: the machine is up and usable from the main thread.
    bool ReadyOnMain() const { return readyOnMain_; }
    // Main thread: the machine turned out to be missing, and the main thread has taken note of it.
    bool UnavailableOnMain() const { return unavailableSeen_; }
    // What to do once, on the main thread, when the machine turns out to be missing.
    void OnUnavailable(std::function<void(const std::string& reason)> handler) {
        onUnavailable_ = std::move(handler);
    }

    // The calling thread's environment, attaching it (as a daemon) if needed; null without a machine.
    JNIEnv* Env();
    JavaVM* Vm() const { return vm_.load(std::memory_order_acquire); }

    // Candidate libjvm.so paths in the order they are tried.
    static std::vector<std::string> JvmCandidates();

    // Logs and clears a pending Java exception; true if there was one.
    static bool CheckException(JNIEnv* env, const std::string& during);

private:
    JavaRuntime() = default;
    void Run(RuntimeOptions options);
    void Fail(const std::string& reason);
    bool RegisterNow(JNIEnv* env, const std::string& className, const std::vector<NativeMethod>& methods);
    void BecameReadyOnMain();

    std::atomic<RuntimeState> state_{RuntimeState::NotStarted};
    std::atomic<JavaVM*> vm_{nullptr};
    mutable std::mutex mutex_;
    std::condition_variable started_;
    std::string reason_;
    std::vector<std::pair<std::string, std::vector<NativeMethod>>> natives_;
    std::thread thread_;

    // Main thread only.
    bool readyOnMain_ = false;
    bool unavailableSeen_ = false;
    struct Pending {
        std::function<void(JNIEnv*)> call;
        std::function<void()> otherwise;
    };
    std::deque<Pending> pending_;
    // Runs the fallbacks of the queued calls and says how many calls will not run.
    void DropPending(const std::string& why);
    std::function<void(const std::string&)> onUnavailable_;
};

}  // namespace platform::java
