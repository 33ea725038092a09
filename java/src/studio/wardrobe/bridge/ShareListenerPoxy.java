package studio.wardrobe.bridge;

import com.tovik.ads.listener.IShareListener;

public final class ShareListenerPoxy implements IShareListener {
    private final long handle;

    public ShareListenerPoxy(long handle) {
        this.handle = handle;
    }

    private static native void nativeShared(long handle, boolean success, int code, String message);

    @Override public void tovikShareSuccess() { nativeShared(handle, true, 200, "success"); }
    @Override public void tovikShareFailed(int errorCode, String errorMessage) {
        nativeShared(handle, false, errorCode, errorMessage);
    }
}
