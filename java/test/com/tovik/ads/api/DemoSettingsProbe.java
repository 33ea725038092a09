package com.tovik.ads.api;

/** Test support: the demo network's settings as it reads them now from demo_ads.properties. */
public final class DemoSettingsProbe {
    private DemoSettingsProbe() {}

    public static String describe() {
        TovikAdSdk.Settings s = TovikAdSdk.settings();
        return "loadDelayMs=" + s.loadDelayMs + " advertSeconds=" + s.advertSeconds + " noFill=" + s.noFill
                + " failOnShow=" + s.failOnShow + " closeBeforeReward=" + s.closeBeforeReward + " initFails=" + s.initFails;
    }
}
