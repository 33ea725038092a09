package com.tovik.ads.style;

import studio.wardrobe.desktop.SdkCallLog;

/** How a native-express advert is framed. */
public final class NativeExpressStyle {
    public final int radius;

    private NativeExpressStyle(int radius) {
        this.radius = radius;
    }

    public static NativeExpressStyle radius(int radius) {
        SdkCallLog.record("NativeExpressStyle.radius", radius);
        return new NativeExpressStyle(radius);
    }
}
