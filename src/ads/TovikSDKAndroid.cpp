/*
 * Drives the publisher's Java advert SDK over JNI. Each SDK operation first checks UsingEditor:
 * with no Java runtime it goes to NoJavaSdk, otherwise it is handed to WhenReady with its
 * arguments copied. Most calls that show or hide an advert hop once more, to Java's UI thread,
 * through a stored runnable. Callbacks travel the other way: a Java proxy carries a numeric
 * handle, a native function here finds the C++ proxy for it, and the listener runs on the main
 * thread. RegisterNatives must have run before a Java proxy calls back, since it binds those
 * native methods.
 */
#include "ads/TovikSDKAndroid.h"

#ifndef __EMSCRIPTEN__
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "ads/NativeDemoNetwork.h"
#include "engine/Log.h"
#include "platform/java/JavaRuntime.h"
#include "platform/java/MainThreadQueue.h"

using platform::java::JavaClass;
using platform::java::JavaObject;
using platform::java::JavaRuntime;
using platform::java::MainThreadQueue;
using platform::java::ProxyRegistry;
using platform::java::ToString;

namespace {
const std::string kString = "Ljava/lang/String;";

// The Android static state, made on first use from the main thread once Java is up.
struct AndroidState {
    JavaClass playerClass{TovikSDKAndroid::kPlayerClass};
    JavaObject currentActivity;
    JavaClass tovikSDK{TovikSDKAndroid::kSdkClass};
    // Deliver finds proxies through weak pointers, so this reference is what keeps the recorder's
    // callbacks arriving. The same proxy and its Java peer serve every initRecorder call.
    std::shared_ptr<TovikRecordSDKInitListenerProxy> listenerProxy =
        std::make_shared<TovikRecordSDKInitListenerProxy>();
    JavaObject listenerProxyJava;

    // The activity is read once, when the state is first needed, and reused for every later call.
    // All of this needs a running Java machine, so State() is called only where Java is known to
    // be up.
    AndroidState() {
        currentActivity = playerClass.GetStaticObject("currentActivity", TovikSDKAndroid::kActivityType);
        const int64_t handle = ProxyRegistry<TovikRecordSDKInitListenerProxy>::Add(listenerProxy);
        listenerProxyJava =
            JavaClass("studio/wardrobe/bridge/TovikRecordSDKInitListenerProxy").New("(J)V", handle);
    }
};

AndroidState& State() {
    static AndroidState* state = new AndroidState();  // lives for the process, as the Java side does
    return *state;
}

// The advert proxy registered last, and every init proxy made (an earlier one may still report).
std::shared_ptr<TovikSDKListenerProxy> gAdvertProxy;
std::vector<std::shared_ptr<TovikSDKInitListenerProxy>> gInitProxies;

// Runnables handed to the UI thread, by handle; each runs once. Never destroyed: the UI thread
// may still run one while the process exits.
struct Runnables {
    // Guards the map and the counter: RunOnUIThread adds entries while RunnableRun takes them out
    // on the UI thread.
    std::mutex mutex;
    std::map<int64_t, std::function<void(JNIEnv*)>> byHandle;
    int64_t next = 0;
};
Runnables& PendingRunnables() {
    static Runnables* r = new Runnables();
    return *r;
}

// A call into Java: now when it is up, after it is when it is starting.
void Java(std::function<void(JNIEnv*)> call) {
    // The call may run long after the caller has returned, so its captures must be copies or
    // things that last, such as the string literals passed as method names.
    JavaRuntime::Instance().WhenReady(std::move(call));
}

// Each init or check gets a proxy of its own. The list keeps it alive, since Deliver drops the
// callbacks of a proxy nobody holds.
JavaObject NewInitProxy() {
    auto proxy = std::make_shared<TovikSDKInitListenerProxy>();
    gInitProxies.push_back(proxy);
    const int64_t handle = ProxyRegistry<TovikSDKInitListenerProxy>::Add(proxy);
    return JavaClass("studio/wardrobe/bridge/TovikSDKInitListenerProxy").New("(J)V", handle);
}

// Builds a JNI method descriptor: Sig({kString, "I"}) gives "(Ljava/lang/String;I)V" and
// Sig({kString}, "Z") gives "(Ljava/lang/String;)Z". It has to match the Java method exactly, in
// order and return type, or JNI does not find the method.
std::string Sig(std::initializer_list<std::string> args, const std::string& result = "V") {
    std::string s = "(";
    for (const auto& a : args) s += a;
    return s + ")" + result;
}

// A show or hide call on the UI thread: the SDK class and the activity are taken on the main
// thread, the strings are copied, and the runnable touches nothing else of ours.
void OnUi(const std::string& method, const std::string& signature,
          std::function<void(JNIEnv*, jclass, jobject, const std::string&, const std::string&)> body) {
    // Two hops: wait until Java is up, then pass the body to the UI thread. State() is called
    // between the two, because it may have to build the Android state, which belongs to the main
    // thread.
    Java([method, signature, body = std::move(body)](JNIEnv* env) {
        AndroidState& s = State();
        jclass sdk = s.tovikSDK.Get(env);
        JavaObject activity = s.currentActivity;
        TovikSDKAndroid::RunOnUIThread([sdk, activity, method, signature, body](JNIEnv* uiEnv) {
            body(uiEnv, sdk, activity.get(), method, signature);
        });
    });
}

// --- natives: called on Java threads; everything they carry reaches the main thread in order ---

template <typename T, typename F>
void Deliver(jlong handle, F&& onMain) {
    // The owner is checked twice, here to avoid queuing for nobody and again on the main thread,
    // because it may go while the callback waits. Only a weak pointer is queued, so a waiting
    // callback does not keep its proxy alive.
    std::weak_ptr<T> owner = ProxyRegistry<T>::Find(handle);
    if (owner.expired()) return;  // its listener's owner has gone: the callback reaches nobody
    MainThreadQueue::Java().Push(
        [owner, onMain = std::forward<F>(onMain)] {
            if (auto p = owner.lock()) onMain(*p);
        },
        std::weak_ptr<void>(owner));
}

// As in the natives below, the Java strings are copied at once, since a jstring is valid only
// during this call. Java passes the id before the type, while the listener takes the type first.
void JNICALL AdsLoaded(JNIEnv* env, jclass, jlong h, jstring id, jstring type) {
    Deliver<TovikSDKListenerProxy>(
        h, [id = ToString(env, id), type = ToString(env, type)](TovikSDKListenerProxy& p) {
            if (p.adLoaded) p.adLoaded(type, id);
        });
}
void JNICALL AdsClicked(JNIEnv* env, jclass, jlong h, jstring id, jstring type) {
    Deliver<TovikSDKListenerProxy>(
        h, [id = ToString(env, id), type = ToString(env, type)](TovikSDKListenerProxy& p) {
            if (p.adClicked) p.adClicked(type, id);
        });
}
// The advert type is left unnamed because the reward listener takes only the id and the extra
// text.
void JNICALL AdsVideoComplete(JNIEnv* env, jclass, jlong h, jstring id, jstring, jstring extra) {
    Deliver<TovikSDKListenerProxy>(
        h, [id = ToString(env, id), extra = ToString(env, extra)](TovikSDKListenerProxy& p) {
            if (p.rewarded) p.rewarded(id, extra);
        });
}
// The error listener hears the type and the message; the id Java sends is not passed on.
void JNICALL AdsError(JNIEnv* env, jclass, jlong h, jstring, jstring type, jstring message) {
    Deliver<TovikSDKListenerProxy>(
        h, [type = ToString(env, type), message = ToString(env, message)](TovikSDKListenerProxy& p) {
            if (p.adError) p.adError(type, message);
        });
}
void JNICALL AdsClosed(JNIEnv* env, jclass, jlong h, jstring id, jstring type, jstring extra) {
    Deliver<TovikSDKListenerProxy>(h, [id = ToString(env, id), type = ToString(env, type),
                                       extra = ToString(env, extra)](TovikSDKListenerProxy& p) {
        if (p.adClosed) p.adClosed(type, id, extra);
    });
}
// The proxy only shows that the callback still has an owner. The listener is read from the shared
// slot on the main thread, so an outcome goes to whoever filled the slot last, even when an
// earlier init caused it.
void JNICALL InitOutcome(JNIEnv* env, jclass, jlong h, jboolean success, jstring message) {
    Deliver<TovikSDKInitListenerProxy>(
        h, [ok = success == JNI_TRUE, message = ToString(env, message)](TovikSDKInitListenerProxy&) {
            // Every path that hands an init proxy to the SDK fills the slot first; a test that empties
            // it afterwards gets nothing rather than a crash.
            if (TovikSDKBase::TovikInitListener) TovikSDKBase::TovikInitListener(ok, message);
        });
}
// Code 0 reaches the listener as false and any other code as true. The listener comes from the
// shared slot, while started and stopped below use the handlers kept in the proxy.
void JNICALL RecorderReady(JNIEnv*, jclass, jlong h, jint code) {
    Deliver<TovikRecordSDKInitListenerProxy>(h, [code](TovikRecordSDKInitListenerProxy&) {
        if (TovikSDKBase::TovikRecorderInitListener) TovikSDKBase::TovikRecorderInitListener(code != 0);
    });
}
// The proxy's handler is empty until registRecorderCallback has filled it; until then a start is
// dropped quietly, and so is a stop.
void JNICALL RecordStarted(JNIEnv*, jclass, jlong h) {
    Deliver<TovikRecordSDKInitListenerProxy>(h, [](TovikRecordSDKInitListenerProxy& p) {
        if (p.recordStarded) p.recordStarded();
    });
}
void JNICALL RecordStopped(JNIEnv*, jclass, jlong h) {
    Deliver<TovikRecordSDKInitListenerProxy>(h, [](TovikRecordSDKInitListenerProxy& p) {
        if (p.recordStoped) p.recordStoped();
    });
}
// The path goes to the callback last given to stopRecorder.
void JNICALL RecordFileReady(JNIEnv* env, jclass, jlong h, jstring path) {
    Deliver<TovikRecordSDKInitListenerProxy>(h,
                                             [path = ToString(env, path)](TovikRecordSDKInitListenerProxy&) {
                                                 if (TovikSDKBase::TovikRecordCallback)
                                                     TovikSDKBase::TovikRecordCallback(path);
                                             });
}
void JNICALL Shared(JNIEnv* env, jclass, jlong h, jboolean success, jint code, jstring message) {
    Deliver<ShareListenerPoxy>(
        h, [ok = success == JNI_TRUE, code, message = ToString(env, message)](ShareListenerPoxy&) {
            if (TovikSDKBase::TovikShareListener) TovikSDKBase::TovikShareListener(ok, code, message);
        });
}
// Runs on the UI thread itself: that is the point of the runnable.
void JNICALL RunnableRun(JNIEnv* env, jclass, jlong h) {
    // The body is moved out and its entry erased under the lock, then run with the lock released.
    // It may therefore queue another runnable, which takes the same mutex, and a second run with
    // this handle finds nothing and returns.
    std::function<void(JNIEnv*)> body;
    {
        Runnables& r = PendingRunnables();
        std::lock_guard lock(r.mutex);
        auto it = r.byHandle.find(h);
        if (it == r.byHandle.end()) return;
        body = std::move(it->second);
        r.byHandle.erase(it);
    }
    body(env);
}
}  // namespace

void TovikSDKAndroid::RegisterNatives() {
    static bool done = false;
    if (done) return;
    done = true;
    auto& rt = JavaRuntime::Instance();
    const std::string s = kString;
    rt.AddNatives(
        "studio/wardrobe/bridge/TovikSDKListenerProxy",
        {{"nativeLoaded", "(J" + s + s + ")V", reinterpret_cast<void*>(&AdsLoaded)},
         {"nativeClicked", "(J" + s + s + ")V", reinterpret_cast<void*>(&AdsClicked)},
         {"nativeVideoComplete", "(J" + s + s + s + ")V", reinterpret_cast<void*>(&AdsVideoComplete)},
         {"nativeError", "(J" + s + s + s + ")V", reinterpret_cast<void*>(&AdsError)},
         {"nativeClosed", "(J" + s + s + s + ")V", reinterpret_cast<void*>(&AdsClosed)}});
    rt.AddNatives("studio/wardrobe/bridge/TovikSDKInitListenerProxy",
                  {{"nativeOutcome", "(JZ" + s + ")V", reinterpret_cast<void*>(&InitOutcome)}});
    rt.AddNatives("studio/wardrobe/bridge/TovikRecordSDKInitListenerProxy",
                  {{"nativeReady", "(JI)V", reinterpret_cast<void*>(&RecorderReady)},
                   {"nativeStarted", "(J)V", reinterpret_cast<void*>(&RecordStarted)},
                   {"nativeStopped", "(J)V", reinterpret_cast<void*>(&RecordStopped)},
                   {"nativeFileReady", "(J" + s + ")V", reinterpret_cast<void*>(&RecordFileReady)}});
    rt.AddNatives("studio/wardrobe/bridge/ShareListenerPoxy",
                  {{"nativeShared", "(JZI" + s + ")V", reinterpret_cast<void*>(&Shared)}});
    rt.AddNatives("studio/wardrobe/bridge/NativeRunnable",
                  {{"nativeRun", "(J)V", reinterpret_cast<void*>(&RunnableRun)}});
}

// Asked afresh on each call. While Java is still starting this is false, so calls wait for it in
// WhenReady and do not go to the fallback.
bool TovikSDKAndroid::UsingEditor() {
    const auto state = JavaRuntime::Instance().State();
    return state == platform::java::RuntimeState::NotStarted ||
           state == platform::java::RuntimeState::Unavailable;
}

std::shared_ptr<TovikSDKListenerProxy> TovikSDKAndroid::RegisteredProxy() {
    return gAdvertProxy;
}

// Needs Java up, as it creates a Java object. The body is stored before the runnable is handed
// over, because the UI thread may run it at once. The lock is released before the JNI call: on
// Android runOnUiThread runs the runnable immediately when already on that thread, and RunnableRun
// would then block on the same mutex. Handles start at 1, so 0 is not given out.
void TovikSDKAndroid::RunOnUIThread(std::function<void(JNIEnv*)> r) {
    int64_t handle = 0;
    {
        Runnables& pending = PendingRunnables();
        std::lock_guard lock(pending.mutex);
        handle = ++pending.next;
        pending.byHandle[handle] = std::move(r);
    }
    JavaObject runnable = JavaClass("studio/wardrobe/bridge/NativeRunnable").New("(J)V", handle);
    State().currentActivity.Call<void>("runOnUiThread", "(Ljava/lang/Runnable;)V", runnable);
}

void TovikSDKAndroid::enableAnalyticsPlatform(const std::string& platform, bool isEnable) {
    if (UsingEditor()) return NoJavaSdk::enableAnalyticsPlatform(platform, isEnable);
    engine::Log::Debug("tovik enableAnalyticsPlatform. platform: " + platform +
                       " isEnable: " + (isEnable ? "True" : "False"));
    Java([platform, isEnable](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("enableAnalyticsPlatform", Sig({kString, "Z"}).c_str(), platform,
                                          isEnable);
    });
}

// Only this overload asks the SDK to take its configuration from the local JSON, and it does so
// before handing over the init call. The empty listener clears the slot, so InitOutcome has nobody
// to tell.
void TovikSDKAndroid::init() {
    if (UsingEditor()) return NoJavaSdk::init();
    engine::Log::Debug("tovik ad TovikSDKAndroid init with no callback");
    Java([](JNIEnv*) { State().tovikSDK.CallStatic<void>("setJsonConfigFromLocal", "()V"); });
    init(TovikInitListenerFn{});
}

void TovikSDKAndroid::init(TovikInitListenerFn listener) {
    if (UsingEditor()) return NoJavaSdk::init(listener);
    printSDKVersion();
    engine::Log::Debug("tovik ad TovikSDKAndroid init with callback");
    // The slot is filled before the call is handed to Java, since the outcome is read from it. A
    // listener still waiting from an earlier init or check is replaced.
    TovikInitListener = std::move(listener);
    Java([](JNIEnv*) {
        JavaObject proxy = NewInitProxy();
        State().tovikSDK.CallStatic<void>(
            "init", Sig({kActivityType, "Lcom/tovik/ads/listener/ITovikSDKInitListener;"}).c_str(),
            State().currentActivity, proxy);
    });
}

// Shares its slot with init: a check made while an init is pending takes over the listener, and
// the init's outcome then goes to the new one as well.
void TovikSDKAndroid::checkSDKInited(TovikInitListenerFn listener) {
    if (UsingEditor()) return NoJavaSdk::checkSDKInited(listener);
    TovikInitListener = std::move(listener);
    Java([](JNIEnv*) {
        JavaObject proxy = NewInitProxy();
        State().tovikSDK.CallStatic<void>("checkSDKInited",
                                          "(Lcom/tovik/ads/listener/ITovikSDKInitListener;)V", proxy);
    });
}

// The order the log text asks for is left to the caller; nothing here checks whether init has
// already been called.
void TovikSDKAndroid::setUserId(const std::string& userId) {
    if (UsingEditor()) return NoJavaSdk::setUserId(userId);
    engine::Log::Debug("tovik ad TovikSDKAndroid setUserId :" + userId +
                       ". Must be called before initialization if necessary！");
    Java([userId](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("setUserId", Sig({kString}).c_str(), userId);
    });
}

void TovikSDKAndroid::setShouldVerifyRewarded() {
    if (UsingEditor()) return NoJavaSdk::setShouldVerifyRewarded();
    engine::Log::Debug(
        "tovik ad TovikSDKAndroid setShouldVerifyRewarded . Must be called before initialization if "
        "necessary！");
    Java([](JNIEnv*) { State().tovikSDK.CallStatic<void>("setShouldVerifyRewarded", "()V"); });
}

void TovikSDKAndroid::registCallBack() {
    if (UsingEditor()) return NoJavaSdk::registCallBack();
    engine::Log::Debug("toviks ad TovikSDKAndroid registCallBack");
    // The proxy keeps the handlers as they are now; later changes to the slots do not reach it.
    auto proxy = std::make_shared<TovikSDKListenerProxy>();
    proxy->adLoaded = onAdload;
    proxy->rewarded = onReward;
    proxy->adError = onError;
    proxy->adClosed = onClosed;
    proxy->adClicked = onClicked;
    // This reference keeps the proxy alive for Deliver, including while Java is still starting and
    // only the handle is waiting. Registering again lets go of the earlier proxy, and once nobody
    // holds that one its late callbacks are dropped.
    gAdvertProxy = proxy;
    const int64_t handle = ProxyRegistry<TovikSDKListenerProxy>::Add(proxy);
    Java([handle](JNIEnv*) {
        JavaObject java = JavaClass("studio/wardrobe/bridge/TovikSDKListenerProxy").New("(J)V", handle);
        State().tovikSDK.CallStatic<void>("setAdsListener", "(Lcom/tovik/ads/listener/IAdsListener;)V", java);
    });
}

void TovikSDKAndroid::logMode() {
    if (UsingEditor()) return NoJavaSdk::logMode();
    Java([](JNIEnv*) { State().tovikSDK.CallStatic<void>("openDebugLog", "()V"); });
}

namespace {
// Makes one Java call per id, so an empty list does nothing. The calls only request the adverts;
// results come back later through AdsLoaded and AdsError. The method name is captured as a pointer
// and must be a string literal.
void LoadEach(const std::vector<std::string>& ids, const std::string& logPrefix, const char* method) {
    for (const std::string& id : ids) {
        engine::Log::Debug(logPrefix + id);
        Java(
            [id, method](JNIEnv*) { State().tovikSDK.CallStatic<void>(method, Sig({kString}).c_str(), id); });
    }
}
}  // namespace

void TovikSDKAndroid::initBannerAd(const std::vector<std::string>& ids) {
    if (UsingEditor()) return NoJavaSdk::initBannerAd(ids);
    LoadEach(ids, "tovik ad TovikSDKAndroid initBannerAd ids", "loadBannerAds");
}

void TovikSDKAndroid::initInterstitialAd(const std::vector<std::string>& ids) {
    if (UsingEditor()) return NoJavaSdk::initInterstitialAd(ids);
    LoadEach(ids, "tovik ad TovikSDKAndroid initInterstitialAd ids", "loadInterstitialAds");
}

void TovikSDKAndroid::initRewardedVideoAd(const std::vector<std::string>& ids) {
    if (UsingEditor()) return NoJavaSdk::initRewardedVideoAd(ids);
    LoadEach(ids, "tovik ad TovikSDKAndroid initRewardedVideoAd ids", "loadRewardVideoAds");
}

void TovikSDKAndroid::initFullScreenVideoAd(const std::vector<std::string>& ids) {
    if (UsingEditor()) return NoJavaSdk::initFullScreenVideoAd(ids);
    LoadEach(ids, "tovik ad TovikSDKAndroid initRewardedVideoAd ids:", "loadFullScreenVideoAds");
}

void TovikSDKAndroid::initNativeExpressAd(const std::vector<std::string>& ids, int width, int height,
                                          TovikNativeExpressStyle style) {
    if (UsingEditor()) return NoJavaSdk::initNativeExpressAd(ids, width, height, style);
    for (const std::string& id : ids) {
        engine::Log::Debug("tovik ad TovikSDKAndroid initNativeExpressAd ids" + id);
        // Only the radius is taken from the style. The Java style object is built inside the call,
        // because creating it needs a running Java machine.
        Java([id, width, height, radius = style.radius](JNIEnv*) {
            JavaObject styleObject =
                JavaClass("com/tovik/ads/style/NativeExpressStyle")
                    .CallStatic<JavaObject>("radius", "(I)Lcom/tovik/ads/style/NativeExpressStyle;", radius);
            State().tovikSDK.CallStatic<void>(
                "loadNativeExpressAd",
                Sig({kString, "I", "I", "Lcom/tovik/ads/style/NativeExpressStyle;"}).c_str(), id, width,
                height, styleObject);
        });
    }
}

void TovikSDKAndroid::initAndShowSplashAd(const std::string& ids) {
    if (UsingEditor()) return NoJavaSdk::initAndShowSplashAd(ids);
    engine::Log::Debug("tovik ad TovikSDKAndroid initSplashAd ids " + ids);
    // The SDK method loads and shows in one step and takes no activity, so the body leaves that
    // argument unnamed.
    OnUi("loadAndShowSplashAd", Sig({kString}),
         [ids](JNIEnv* env, jclass sdk, jobject, const std::string& m, const std::string& sig) {
             platform::java::CallStaticOn<void>(env, sdk, m.c_str(), sig.c_str(), ids);
         });
}

void TovikSDKAndroid::showBannerAd(const std::string& id, BannerPosition position) {
    if (UsingEditor()) return NoJavaSdk::showBannerAd(id, position);
    engine::Log::Debug("tovik ad TovikSDKAndroid showBannerAd ids" + id);
    // The position constant is fetched on the main thread and carried to the UI thread in the
    // runnable's capture. A position other than BOTTOM is sent as TOP. This SDK method takes the
    // activity before the id, the reverse of ShowWithActivity.
    Java([id, position](JNIEnv*) {
        JavaObject pos = JavaClass("com/tovik/ads/bean/BannerPosition")
                             .GetStaticObject(position == BannerPosition::BOTTOM ? "BOTTOM" : "TOP",
                                              "Lcom/tovik/ads/bean/BannerPosition;");
        OnUi("showBannerAds", Sig({kActivityType, kString, "Lcom/tovik/ads/bean/BannerPosition;"}),
             [id, pos](JNIEnv* env, jclass sdk, jobject activity, const std::string& m,
                       const std::string& sig) {
                 platform::java::CallStaticOn<void>(env, sdk, m.c_str(), sig.c_str(), activity, id, pos);
             });
    });
}

void TovikSDKAndroid::hideBannerAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::hideBannerAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid hideBannerAd ids" + id);
    // The SDK method has no parameters, so the id appears in the log only and the call does not
    // single out one banner.
    OnUi("hideBanner", "()V",
         [](JNIEnv* env, jclass sdk, jobject, const std::string& m, const std::string& sig) {
             platform::java::CallStaticOn<void>(env, sdk, m.c_str(), sig.c_str());
         });
}

namespace {
// Serves the SDK methods that take the id first and the activity second. The signature and the
// argument list must keep that same order, since JNI matches them by position.
void ShowWithActivity(const std::string& id, const char* method) {
    OnUi(method, Sig({kString, TovikSDKAndroid::kActivityType}),
         [id](JNIEnv* env, jclass sdk, jobject activity, const std::string& m, const std::string& sig) {
             platform::java::CallStaticOn<void>(env, sdk, m.c_str(), sig.c_str(), id, activity);
         });
}
}  // namespace

// Like the other show calls, this does not check that the advert has loaded; a caller that needs
// to know asks IsLoadedAd first.
void TovikSDKAndroid::showInterstitialAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::showInterstitialAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid showInterstitialAd ids" + id);
    ShowWithActivity(id, "showInterstitialAds");
}

void TovikSDKAndroid::showVideoAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::showVideoAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid showVideoAd ids" + id);
    ShowWithActivity(id, "showRewardVideoAds");
}

void TovikSDKAndroid::showFullScreenVideoAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::showFullScreenVideoAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid showFullScreenVideoAd ids" + id);
    ShowWithActivity(id, "showFullScreenVideoAds");
}

void TovikSDKAndroid::setNativeExpressPosition(const std::string& id, int x, int y) {
    if (UsingEditor()) return NoJavaSdk::setNativeExpressPosition(id, x, y);
    engine::Log::Debug("tovik ad TovikSDKAndroid setNativeExpressPosition ids" + id);
    // This goes straight to the SDK once Java is up, without the hop to the UI thread that showing
    // and hiding make.
    Java([id, x, y](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("setNativeExpressPosition", Sig({kString, "I", "I"}).c_str(), id, x,
                                          y);
    });
}

void TovikSDKAndroid::showNativeExpressAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::showNativeExpressAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid showNativeExpressAd ids" + id);
    ShowWithActivity(id, "showNativeExpressAd");
}

void TovikSDKAndroid::hideNativeExpressAd(const std::string& id) {
    if (UsingEditor()) return NoJavaSdk::hideNativeExpressAd(id);
    engine::Log::Debug("tovik ad TovikSDKAndroid hideNativeExpressAd ids" + id);
    // As with the banner, the SDK method takes no id, and the one given here is only logged.
    OnUi("hideNativeExpressAd", "()V",
         [](JNIEnv* env, jclass sdk, jobject, const std::string& m, const std::string& sig) {
             platform::java::CallStaticOn<void>(env, sdk, m.c_str(), sig.c_str());
         });
}

// Passes the activity stored in State(), the one that was current when the Android state was
// built. onAppPause does the same.
void TovikSDKAndroid::onAppResume() {
    if (UsingEditor()) return NoJavaSdk::onAppResume();
    Java([](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("onAppResume", Sig({kActivityType}).c_str(),
                                          State().currentActivity);
    });
}

void TovikSDKAndroid::onAppPause() {
    if (UsingEditor()) return NoJavaSdk::onAppPause();
    Java([](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("onAppPause", Sig({kActivityType}).c_str(),
                                          State().currentActivity);
    });
}

// The caller needs its answer now, so this cannot wait in WhenReady as the other calls do. It
// therefore also requires Java to be ready on the main thread, and asks the fallback until then.
bool TovikSDKAndroid::IsLoadedAd(const std::string& id) {
    // Before Java is up nothing can have loaded.
    if (UsingEditor() || !JavaRuntime::Instance().ReadyOnMain()) return NoJavaSdk::IsLoadedAd(id);
    return State().tovikSDK.CallStatic<bool>("isLoaded", Sig({kString}, "Z").c_str(), id);
}

void TovikSDKAndroid::sendEvent(const std::string& customEvent) {
    if (UsingEditor()) return NoJavaSdk::sendEvent(customEvent);
    engine::Log::Debug("tovik_sdk customEvent:" + customEvent);
    Java([customEvent](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("sendCustomEvent", Sig({kString}).c_str(), customEvent);
    });
}

void TovikSDKAndroid::sendEvent(const std::string& customEvent,
                                const std::map<std::string, std::string>& dic) {
    if (UsingEditor()) return NoJavaSdk::sendEvent(customEvent, dic);
    // Starting from an explicit object makes an empty map come out as {} and not as null. The
    // values are strings, so a count of 5 is sent as "5". The text is built before the call is
    // queued, so the map need not outlive this function.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [k, v] : dic) object[k] = v;
    const std::string json = object.dump();
    engine::Log::Debug("tovik_sdk customEvent:" + customEvent);
    engine::Log::Debug(json);
    Java([customEvent, json](JNIEnv*) {
        State().tovikSDK.CallStatic<void>("sendCustomEvent", Sig({kString, kString}).c_str(), customEvent,
                                          json);
    });
}

// Java always gets the one recorder proxy from State(), so a second call only replaces the
// listener that RecorderReady reads.
void TovikSDKAndroid::initRecorder(TovikRecorderInitListenerFn listener) {
    if (UsingEditor()) return NoJavaSdk::initRecorder(listener);
    TovikRecorderInitListener = std::move(listener);
    Java([](JNIEnv*) {
        AndroidState& s = State();
        s.tovikSDK.CallStatic<void>("initRecorder",
                                    Sig({kActivityType, "Lcom/tovik/ads/listener/IRecordListener;"}).c_str(),
                                    s.currentActivity, s.listenerProxyJava);
    });
}

void TovikSDKAndroid::registRecorderCallback() {
    if (UsingEditor()) return NoJavaSdk::registRecorderCallback();
    engine::Log::Debug("tovik_sdk toviks ad TovikSDKAndroid registRecorderCallback");
    // The handlers are copied now but placed in the proxy once Java is up, since State() cannot be
    // built earlier. Slots changed afterwards take effect only after another call.
    Java([started = recordStarted, stopped = recordStoped](JNIEnv*) {
        State().listenerProxy->recordStarded = started;
        State().listenerProxy->recordStoped = stopped;
    });
}

void TovikSDKAndroid::startRecorder() {
    if (UsingEditor()) return NoJavaSdk::startRecorder();
    Java([](JNIEnv*) { State().tovikSDK.CallStatic<void>("startRecorder", "()V"); });
}

void TovikSDKAndroid::stopRecorder(TovikRecordCallbackFn callback) {
    if (UsingEditor()) return NoJavaSdk::stopRecorder(callback);
    // Stored before the stop is requested, because the file's path arrives later through
    // RecordFileReady, which reads this slot. A callback from an earlier stop is replaced.
    TovikRecordCallback = std::move(callback);
    Java([](JNIEnv*) { State().tovikSDK.CallStatic<void>("stopRecorder", "()V"); });
}

std::string TovikSDKAndroid::CurrentThread() {
#ifdef __EMSCRIPTEN__
    return "main";  // the browser build has the one thread
#else
    // This is the kernel's own thread number; on Linux the main thread's number equals the process
    // id.
    return std::to_string(static_cast<long>(::syscall(SYS_gettid)));
#endif
}
