package com.tovik.ads.style;

/** How a native-express advert is framed. */
public final class NativeExpressStyle {
    public final int radius;

    private NativeExpressStyle(int radius) {
        this.radius = radius;
    }

    public static NativeExpressStyle radius(int radius) {
        return new NativeExpressStyle(radius);
    }
}
