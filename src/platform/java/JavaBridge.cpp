/*
 * Gives Java references and strings a C++ lifetime and resolves classes by name. A class is looked
 * up once and then kept as a global reference, from which static fields are read and wrapped as
 * shared objects. The local references made on the way are deleted here, so repeated calls do not
 * fill the thread's local reference table.
 */
#include "platform/java/JavaBridge.h"

#include <algorithm>

#include "engine/Log.h"

namespace platform::java {

JavaObject::JavaObject(JNIEnv* env, jobject local) {
    if (!env || !local) return;
    jobject global = env->NewGlobalRef(local);
    // Copies share one global reference. The last one to go deletes it through the environment of
    // whichever thread drops it, as a JNIEnv belongs to one thread.
    ref_ = std::shared_ptr<std::remove_pointer_t<jobject>>(global, [](jobject g) {
        if (JNIEnv* e = JavaRuntime::Instance().Env()) e->DeleteGlobalRef(g);
    });
}

std::string ToString(JNIEnv* env, jstring s) {
    if (!s) return {};
    const char* chars = env->GetStringUTFChars(s, nullptr);
    std::string out = chars ? chars : "";
    if (chars) env->ReleaseStringUTFChars(s, chars);
    return out;
}

JavaClass::JavaClass(std::string name) : name_(std::move(name)) {
    std::replace(name_.begin(), name_.end(), '.', '/');
}

jclass JavaClass::Get(JNIEnv* env) {
    if (cls_) return cls_;
    jclass local = env->FindClass(name_.c_str());
    if (!local) {
        JavaRuntime::CheckException(env, "finding the class " + name_);
        return nullptr;
    }
    cls_ = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return cls_;
}

JavaObject JavaClass::GetStaticObject(const char* field, const char* signature) {
    JNIEnv* env = JavaRuntime::Instance().Env();
    jclass cls = env ? Get(env) : nullptr;
    if (!cls) return {};
    jfieldID id = env->GetStaticFieldID(cls, field, signature);
    if (!id) {
        JavaRuntime::CheckException(env, "looking up " + name_ + "." + field);
        return {};
    }
    jobject o = env->GetStaticObjectField(cls, id);
    JavaObject out(env, o);
    if (o) env->DeleteLocalRef(o);
    return out;
}

}  // namespace platform::java
