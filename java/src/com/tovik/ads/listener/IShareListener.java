package com.tovik.ads.listener;

public interface IShareListener {
    void tovikShareSuccess();
    void tovikShareFailed(int errorCode, String errorMessage);
}
