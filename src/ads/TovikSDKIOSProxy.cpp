/*
 * Turns JSON text messages into calls on the callback slots of TovikSDKBase. A message is traced,
 * decoded by DecodeArgs into one text per array element, checked for length by Values, and passed
 * on with its values in the slot's own order. A short or malformed message is logged and dropped,
 * and an unset slot is skipped. Rewards must also pass a check on the raw JSON. InitProxy creates
 * the receiver, while Awake and OnDestroy keep the static Instance pointing at a single registered
 * component.
 */
#include "ads/TovikSDKIOSProxy.h"

#include <algorithm>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <optional>

#include "ads/TovikSDKBase.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/Node.h"

namespace {
void Trace(const char* method, const std::string& json) {
    engine::Log::Info(std::string("[INFO][TovikSDKIOSProxy ") + method + "] json:" + json);
}

// A message that is not an array of enough values is logged by DecodeArgs and reaches no slot:
// padded empty values would, for one, let a broken reward message pay out a reward.
std::optional<std::vector<std::string>> Values(const std::string& json, int min) {
    bool complete = false;
    auto v = TovikSDKIOSProxy::DecodeArgs(json, min, &complete);
    if (!complete) return std::nullopt;
    return v;
}

// A float's shortest form ("1e+20", "1.5e-07", "2.5", "100.0") written out in plain decimal
// ("100000000000000000000", "0.00000015", "2.5", "100").
std::string PlainDecimal(const std::string& shortest) {
    // Works by tracking where the decimal point falls among the bare digits. For "1.5e-07" the
    // digits are "15", the point starts at 1 and the exponent moves it to -6, so six zeros go
    // between "0." and "15".
    std::string text = shortest;
    std::string sign;
    if (!text.empty() && text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    long exponent = 0;
    if (const size_t e = text.find_first_of("eE"); e != std::string::npos) {
        exponent = std::strtol(text.c_str() + e + 1, nullptr, 10);
        text.erase(e);
    }
    std::string digits = text;
    long point = static_cast<long>(digits.size());
    if (const size_t dot = digits.find('.'); dot != std::string::npos) {
        point = static_cast<long>(dot);
        digits.erase(dot, 1);
    }
    point += exponent;
    // Each leading zero removed shifts the point left by one: "0.05" gives digits "005" with point
    // 1, then "5" with point -1. For all zeros the search finds nothing, and min limits the count
    // to the whole length.
    const size_t lead = std::min(digits.find_first_not_of('0'), digits.size());
    digits.erase(0, lead);
    point -= static_cast<long>(lead);
    // Trailing zeros go without moving the point: "100.0" becomes "1" with point 3, and the
    // padding below restores "100". On empty digits npos + 1 wraps to 0, a valid erase position.
    digits.erase(digits.find_last_not_of('0') + 1);
    // Returning before the sign is used makes "-0.0" plain "0".
    if (digits.empty()) return "0";
    const long n = static_cast<long>(digits.size());
    if (point <= 0) return sign + "0." + std::string(static_cast<size_t>(-point), '0') + digits;
    if (point >= n) return sign + digits + std::string(static_cast<size_t>(point - n), '0');
    return sign + digits.substr(0, static_cast<size_t>(point)) + "." +
           digits.substr(static_cast<size_t>(point));
}

std::string TextOf(const nlohmann::json& v) {
    if (v.is_string()) return v.get<std::string>();
    if (v.is_boolean()) return v.get<bool>() ? "True" : "False";
    // Unsigned first: every unsigned value also counts as an integer, and above 2^63 - 1 it would
    // come out negative as a signed one.
    if (v.is_number_unsigned()) return std::to_string(v.get<unsigned long long>());
    if (v.is_number_integer()) return std::to_string(v.get<long long>());
    if (v.is_number_float()) return PlainDecimal(v.dump());
    // A null, an object or an array has no text form of its own: it becomes empty text.
    return {};
}

// A reward pays out, so its message must name the advert: the first value a non-empty string.
bool HasPlacementId(const std::string& json) {
    // Parsed again because DecodeArgs has turned the values into text, where the number 5 and the
    // string "5" look the same. The empty test must come before parsed[0], since indexing a const
    // array out of range is undefined.
    const nlohmann::json parsed = nlohmann::json::parse(json, nullptr, false);
    return parsed.is_array() && !parsed.empty() && parsed[0].is_string() &&
           !parsed[0].get<std::string>().empty();
}
}  // namespace

std::vector<std::string> TovikSDKIOSProxy::DecodeArgs(const std::string& argsJson, int min, bool* complete) {
    std::vector<std::string> out;
    // With exceptions turned off, malformed text yields a discarded value. That is not an array,
    // so it is handled like a well-formed object or number.
    const nlohmann::json parsed = nlohmann::json::parse(argsJson, nullptr, false);
    const bool valid = parsed.is_array();
    if (!valid) {
        engine::Log::Error("Invalid JSON data: " + argsJson);
    } else {
        for (const auto& v : parsed) out.push_back(TextOf(v));
    }
    // Must be worked out before the padding below: ["a"] with a minimum of 2 returns {"a", ""},
    // whose size would then pass as complete.
    if (complete) *complete = valid && static_cast<int>(out.size()) >= min;
    if (static_cast<int>(out.size()) < min) {
        if (valid)
            engine::Log::Error("Missing one or more values: " + argsJson + " (expected " +
                               std::to_string(min) + ")");
        out.resize(static_cast<size_t>(min));
    }
    return out;
}

TovikSDKIOSProxy* TovikSDKIOSProxy::InitProxy() {
    engine::Engine* eng = engine::Engine::Current();
    if (!eng) return nullptr;
    engine::Node* object = eng->SceneRoot().CreateChild("TovikSDKIOSProxy");
    auto* proxy = object->AddComponent<TovikSDKIOSProxy>();
    // The two differ when another component already held Instance, since Awake then leaves the
    // static as it was.
    if (Instance != proxy)
        engine::Log::Warning(std::string("It looks like you have the ") + "TovikSDKIOSProxy" +
                             " on a GameObject in your scene. Please remove the script from your scene.");
    return proxy;
}

void TovikSDKIOSProxy::Awake() {
    if (Instance && Instance != this) {
        engine::Node::Destroy(this);
        return;
    }
    Instance = this;
    registered_ = true;
}

void TovikSDKIOSProxy::OnDestroy() {
    // Clearing the static lets a later component register. A duplicate turned away by Awake leaves
    // the first one's registration alone.
    if (registered_ && Instance == this) Instance = nullptr;
}

void TovikSDKIOSProxy::EmitAdLoadedEvent(const std::string& json) {
    Trace("EmitAdLoadedEvent", json);
    auto v = Values(json, 2);
    // The slot takes the values in the reverse of their message order.
    if (v && TovikSDKBase::onAdload) TovikSDKBase::onAdload((*v)[1], (*v)[0]);
}

void TovikSDKIOSProxy::EmitVideoRewardEvent(const std::string& json) {
    Trace("EmitVideoRewardEvent", json);
    auto v = Values(json, 1);
    if (!v) return;
    if (!HasPlacementId(json)) {
        engine::Log::Error("Invalid reward message: " + json +
                           " (the placement id is not a non-empty string)");
        return;
    }
    if (TovikSDKBase::onReward) TovikSDKBase::onReward((*v)[0], std::string());
}

void TovikSDKIOSProxy::EmitAdErrorEvent(const std::string& json) {
    Trace("EmitAdErrorEvent", json);
    auto v = Values(json, 3);
    // The first value must be present but is not passed on.
    if (v && TovikSDKBase::onError) TovikSDKBase::onError((*v)[1], (*v)[2]);
}

void TovikSDKIOSProxy::EmitAdClosedEvent(const std::string& json) {
    Trace("EmitAdClosedEvent", json);
    auto v = Values(json, 2);
    if (v && TovikSDKBase::onClosed) TovikSDKBase::onClosed((*v)[1], (*v)[0], "");
}

void TovikSDKIOSProxy::EmitAdClickedEvent(const std::string& json) {
    Trace("EmitAdClickedEvent", json);
    auto v = Values(json, 2);
    if (v && TovikSDKBase::onClicked) TovikSDKBase::onClicked((*v)[1], (*v)[0]);
}

void TovikSDKIOSProxy::EmitSdkInitEvent(const std::string& json) {
    Trace("EmitSdkInitEvent", json);
    auto v = Values(json, 2);
    if (v && TovikSDKBase::TovikInitListener) TovikSDKBase::TovikInitListener((*v)[0] == "true", (*v)[1]);
}

void TovikSDKIOSProxy::EmitSendFeedbackEvent(const std::string& json) {
    Trace("EmitSendFeedbackEvent", json);
    auto v = Values(json, 2);
    if (v && TovikSDKBase::onFeedback) TovikSDKBase::onFeedback((*v)[0] == "true", (*v)[1]);
}
