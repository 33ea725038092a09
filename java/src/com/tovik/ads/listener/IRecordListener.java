package com.tovik.ads.listener;

/** The screen recorder's reports. */
public interface IRecordListener {
    void onRecorderReady(int resultCode);
    void onRecordStarted();
    void onRecordStopped();
    void onRecordFileReady(String path);
}
