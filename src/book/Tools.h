#pragma once
// Small actions that leave the game.
#include <string>

class Tools {
public:
    // Opens the game's store page with the platform's URL opener. The address is the global
    // setting "StoreUrl" with "{0}" replaced by "AppId". Returns false (and logs) when no address
    // is configured or the platform could not open it.
    static bool OpenAppStore();
    // The store address from the settings; empty when "StoreUrl" or "AppId" is missing.
    static std::string StoreAddress();
};
