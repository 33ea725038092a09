/*
 * Queues media scans and shares as jobs that run once Java is ready. Each job copies its
 * arguments, since the caller may have returned by then, and reaches the Java classes through one
 * shared state. That state is created by the first job to need it, so State must be called only
 * inside such a job.
 */
#include "book/ToolsAndroid.h"

#include "ads/TovikSDKAndroid.h"
#include "engine/Log.h"
#include "platform/java/JavaBridge.h"
#include "platform/java/JavaRuntime.h"

using platform::java::JavaClass;
using platform::java::JavaObject;
using platform::java::JavaRuntime;

namespace {
const std::string kString = "Ljava/lang/String;";

// Made on the main thread once Java is up; lives for the process, as the Java side does.
struct ToolsState {
    JavaClass player{TovikSDKAndroid::kPlayerClass};
    JavaClass scanner{ToolsAndroid::kScannerClass};
    JavaClass toolManager{ToolsAndroid::kToolManagerClass};
    // The maker's tools object, made on the first share and used for every later one.
    JavaObject androidJavaObject;
};

// Allocated and never deleted, so no destructor releases Java references while the process is
// shutting down.
ToolsState& State() {
    static ToolsState* state = new ToolsState();
    return *state;
}
}  // namespace

void ToolsAndroid::ScanFile(const std::vector<std::string>& paths) {
    JavaRuntime::Instance().WhenReady([paths](JNIEnv* env) {
        ToolsState& s = State();
        // The activity is fetched for every scan rather than kept in the state, so a scan uses the
        // one current at that moment.
        JavaObject activity = s.player.GetStaticObject("currentActivity", TovikSDKAndroid::kActivityType);
        if (!activity) {
            engine::Log::Warning("share: no current activity for the media scan");
            return;
        }
        // JNI finds a constructor by its exact signature: parameter types in brackets, then V for
        // void. The type constants differ between Android and the desktop, so the text is built
        // from them.
        const std::string ctor = std::string("(") + kContextType + kClientType + ")V";
        JavaObject connection = s.scanner.New(ctor.c_str(), activity, static_cast<jobject>(nullptr));
        jclass stringClass = env->FindClass("java/lang/String");
        if (!stringClass) {
            JavaRuntime::CheckException(env, "finding java.lang.String");
            return;
        }
        // The array starts with null elements and is filled below. An empty list makes an array of
        // length 0, and the scan is still called.
        jobjectArray array = env->NewObjectArray(static_cast<jsize>(paths.size()), stringClass, nullptr);
        for (size_t i = 0; array && i < paths.size(); ++i) {
            jstring p = env->NewStringUTF(paths[i].c_str());
            env->SetObjectArrayElement(array, static_cast<jsize>(i), p);
            // Each string's local reference is dropped as soon as the array holds it, so a long
            // list doesn't fill the JNI local reference table.
            env->DeleteLocalRef(p);
        }
        // Reads as context, String array, String array, listener, returning void; a "[" before a
        // type marks an array. The order must match the arguments of the call below.
        const std::string sig =
            std::string("(") + kContextType + "[" + kString + "[" + kString + kScanListenerType + ")V";
        if (array)
            s.scanner.CallStatic<void>("scanFile", sig.c_str(), activity, static_cast<jobject>(array),
                                       static_cast<jobject>(nullptr), static_cast<jobject>(nullptr));
        else
            JavaRuntime::CheckException(env, "making the list of files to scan");
        // Deleted only after scanFile has returned, as the call still needs the array.
        if (array) env->DeleteLocalRef(array);
        env->DeleteLocalRef(stringClass);
        (void)connection;  // released here, as the scan needs no connection of its own
    });
}

void ToolsAndroid::ShareImage(const std::string& filePath, const std::string& title,
                              const std::string& shareURL) {
    JavaRuntime::Instance().WhenReady([filePath, title, shareURL](JNIEnv*) {
        ToolsState& s = State();
        // A failed creation leaves the handle empty, so the next share tries again instead of
        // giving up for the whole run.
        if (!s.androidJavaObject) s.androidJavaObject = s.toolManager.New("()V");
        if (!s.androidJavaObject) {
            engine::Log::Warning("share: the tools class " + std::string(kToolManagerClass) +
                                 " could not be made");
            return;
        }
        // Three strings and a void result, in the order path, title, address. As all three share
        // one type, swapped arguments would still match the signature and go unnoticed.
        const std::string sig = "(" + kString + kString + kString + ")V";
        s.androidJavaObject.Call<void>("shareImage", sig.c_str(), filePath, title, shareURL);
    });
}
