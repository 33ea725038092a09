package com.tovik.ads.bean;

public final class BannerPosition {
    public static final BannerPosition TOP = new BannerPosition("top");
    public static final BannerPosition BOTTOM = new BannerPosition("bottom");

    private final String name;

    private BannerPosition(String name) {
        this.name = name;
    }

    @Override
    public String toString() {
        return name;
    }
}
