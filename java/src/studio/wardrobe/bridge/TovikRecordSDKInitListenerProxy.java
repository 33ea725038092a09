package studio.wardrobe.bridge;

import com.tovik.ads.listener.IRecordListener;

public final class TovikRecordSDKInitListenerProxy implements IRecordListener {
    private final long handle;

    public TovikRecordSDKInitListenerProxy(long handle) {
        this.handle = handle;
    }

    private static native void nativeReady(long handle, int resultCode);
    private static native void nativeStarted(long handle);
    private static native void nativeStopped(long handle);
    private static native void nativeFileReady(long handle, String path);

    @Override public void onRecorderReady(int resultCode) { nativeReady(handle, resultCode); }
    @Override public void onRecordStarted() { nativeStarted(handle); }
    @Override public void onRecordStopped() { nativeStopped(handle); }
    @Override public void onRecordFileReady(String path) { nativeFileReady(handle, path); }
}
