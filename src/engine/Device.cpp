/*
 * Stores device facts for the whole process and turns a locale into a language number.
 * LanguageNumber tries the override first, then SDL's preferred locale by way of
 * LanguageFromLocale, and otherwise gives Unknown. Screen and multi-touch getters return what the
 * last setter stored, or the initial values before that.
 */
#include "engine/Device.h"

#include <SDL.h>

#include <algorithm>
#include <cctype>
#include <map>

namespace engine::Device {
namespace {
int languageOverride = -1;
int screenW = 1080, screenH = 1920;
float screenDpi = 420.f;
bool multiTouch = true;

std::string Lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
}  // namespace

int LanguageFromLocale(const std::string& localeIn) {
    std::string locale = Lower(localeIn);
    // Drops an encoding or modifier suffix: "pt_BR.UTF-8" is "pt_br.utf-8" by now and becomes
    // "pt_br", which gives the language "pt".
    if (auto dot = locale.find_first_of(".@"); dot != std::string::npos) locale.resize(dot);
    std::replace(locale.begin(), locale.end(), '-', '_');
    // Without an underscore, find returns npos and substr keeps the whole string, so "en" stays
    // "en".
    const std::string lang = locale.substr(0, locale.find('_'));
    // Chinese is decided by script or region, not by language code alone: "zh-Hant-TW" arrives as
    // "zh_hant_tw" and matches "hant", while a bare "zh" falls through to simplified.
    if (lang == "zh") {
        // Traditional script, or the regions that write it.
        if (locale.find("hant") != std::string::npos || locale.find("_tw") != std::string::npos ||
            locale.find("_hk") != std::string::npos || locale.find("_mo") != std::string::npos)
            return ChineseTraditional;
        return ChineseSimplified;
    }
    // Several codes may share a number: "iw" is the older code for Hebrew and "in" for Indonesian.
    static const std::map<std::string, int> kByCode = {
        {"af", Afrikaans},     {"ar", Arabic},        {"eu", Basque},        {"be", Belarusian},
        {"bg", Bulgarian},     {"ca", Catalan},       {"cs", Czech},         {"da", Danish},
        {"nl", Dutch},         {"en", English},       {"et", Estonian},      {"fo", Faroese},
        {"fi", Finnish},       {"fr", French},        {"de", German},        {"el", Greek},
        {"he", Hebrew},        {"iw", Hebrew},        {"hu", Hungarian},     {"is", Icelandic},
        {"id", Indonesian},    {"in", Indonesian},    {"it", Italian},       {"ja", Japanese},
        {"ko", Korean},        {"lv", Latvian},       {"lt", Lithuanian},    {"no", Norwegian},
        {"nb", Norwegian},     {"nn", Norwegian},     {"pl", Polish},        {"pt", Portuguese},
        {"ro", Romanian},      {"ru", Russian},       {"sh", SerboCroatian}, {"sr", SerboCroatian},
        {"hr", SerboCroatian}, {"bs", SerboCroatian}, {"sk", Slovak},        {"sl", Slovenian},
        {"es", Spanish},       {"sv", Swedish},       {"th", Thai},          {"tr", Turkish},
        {"uk", Ukrainian},     {"vi", Vietnamese},
    };
    auto it = kByCode.find(lang);
    return it == kByCode.end() ? Unknown : it->second;
}

int LanguageNumber() {
    if (languageOverride >= 0) return languageOverride;
    // SDL lists locales in order of preference, so only the first entry is used.
    if (SDL_Locale* locales = SDL_GetPreferredLocales()) {
        int number = Unknown;
        if (locales[0].language) {
            std::string code = locales[0].language;
            if (locales[0].country) code += std::string("_") + locales[0].country;
            number = LanguageFromLocale(code);
        }
        // One SDL_free releases the whole list, strings included; the code was copied into a
        // std::string before this.
        SDL_free(locales);
        return number;
    }
    return Unknown;
}

void SetLanguageOverride(int number) {
    languageOverride = number;
}

int ScreenWidth() {
    return screenW;
}
int ScreenHeight() {
    return screenH;
}
float Dpi() {
    return screenDpi;
}
void SetScreen(int width, int height, float dpi) {
    screenW = width;
    screenH = height;
    screenDpi = dpi;
}

bool MultiTouchEnabled() {
    return multiTouch;
}
void SetMultiTouchEnabled(bool enabled) {
    multiTouch = enabled;
}

}  // namespace engine::Device
