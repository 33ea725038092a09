package studio.wardrobe.bridge;

import com.tovik.ads.listener.ITovikSDKInitListener;

public final class TovikSDKInitListenerProxy implements ITovikSDKInitListener {
    private final long handle;

    public TovikSDKInitListenerProxy(long handle) {
        this.handle = handle;
    }

    private static native void nativeOutcome(long handle, boolean success, String message);

    @Override public void onSuccess() { nativeOutcome(handle, true, null); }
    @Override public void onFailure(int errCode, String message) { nativeOutcome(handle, false, message); }
}
