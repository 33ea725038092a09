#pragma once
// Small actions that leave the game: the store page, adding a picture to the gallery, sharing a
// picture.
#include <string>
#include <vector>

#include "core/SingleTon.h"

class Tools : public SingleTon<Tools> {
public:
    // Opens the game's store page with the platform's URL opener. The address is the global
    // setting "StoreUrl" with "{0}" replaced by "AppId". Returns false (and logs) when no address
    // is configured or the platform could not open it.
    static bool OpenAppStore();
    // The store address from the settings; empty when "StoreUrl" or "AppId" is missing.
    static std::string StoreAddress();

    // Adds the files to the device's gallery: on Android through the media scanner; on the desktop
    // a picture in the pictures folder is in every gallery already, so there is nothing to do.
    void ScanFile(const std::vector<std::string>& path);
    // Shares a picture: on Android through the maker's tools class, on the desktop by opening it
    // with the desktop's default handler. False (logged) when it could not be handed on; what the
    // player does with it afterwards is not reported back.
    bool ShareSprite(const std::string& filePath, const std::string& title, const std::string& shareURL);
};
