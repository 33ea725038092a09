package com.tovik.ads.listener;

/** What the advert network reports about adverts; `adsType` is one of the network's type names. */
public interface IAdsListener {
    void tovikAdsLoaded(String id, String adsType);
    void tovikAdsShown(String id, String adsType);
    void tovikAdsClicked(String id, String adsType);
    void tovikAdsVideoComplete(String id, String adsType, String extraJson);
    void tovikAdsError(String id, String adsType, int code, String message);
    void tovikAdsClosed(String id, String adsType, String extraJson);
}
