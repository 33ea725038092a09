package com.tovik.ads.listener;

/** The outcome of an init or checkSDKInited request. */
public interface ITovikSDKInitListener {
    void onSuccess();
    void onFailure(int errCode, String message);
}
