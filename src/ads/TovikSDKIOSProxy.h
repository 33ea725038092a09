#pragma once
// Receives the iOS advert SDK's messages (each a JSON array of values, sent to this object by
// method name) and feeds the wrapper's callback slots.
#include <string>
#include <vector>

#include "engine/Behaviour.h"

class TovikSDKIOSProxy : public engine::Behaviour {
public:
    static inline TovikSDKIOSProxy* Instance = nullptr;

    // Creates the receiver object "TovikSDKIOSProxy" under the scene root.
    static TovikSDKIOSProxy* InitProxy();

    void Awake() override;
    void OnDestroy() override;

    void EmitAdLoadedEvent(const std::string& json);
    void EmitVideoRewardEvent(const std::string& json);
    void EmitAdErrorEvent(const std::string& json);
    void EmitAdClosedEvent(const std::string& json);
    void EmitAdClickedEvent(const std::string& json);
    void EmitSdkInitEvent(const std::string& json);
    void EmitSendFeedbackEvent(const std::string& json);

    // The message's values as text, padded with empty strings to at least `min` values. `complete`
    // (when given) tells whether the message was a JSON array with at least `min` values.
    static std::vector<std::string> DecodeArgs(const std::string& argsJson, int min,
                                               bool* complete = nullptr);

private:
    bool registered_ = false;
};
