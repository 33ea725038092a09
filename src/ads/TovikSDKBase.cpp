/*
 * Writes the version line to the debug log and empties the static callback slots, which otherwise
 * keep their targets until something assigns over them.
 */
#include "ads/TovikSDKBase.h"

#include "engine/Log.h"

void TovikSDKBase::printSDKVersion() {
    engine::Log::Debug("tovik ad TovikSDK version: " + SDK_VERSION);
}

void TovikSDKBase::ClearSlots() {
    TovikInitListener = {};
    TovikRecorderInitListener = {};
    TovikShareListener = {};
    TovikRecordCallback = {};
    onAdload = {};
    onReward = {};
    onError = {};
    onClosed = {};
    onClicked = {};
    recordStarted = {};
    recordStoped = {};
    onFeedback = {};
}
