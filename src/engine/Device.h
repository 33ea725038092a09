#pragma once
// Facts about the device the game runs on. Values the headless runner or tests set take precedence
// over what the system reports.
#include <string>

namespace engine::Device {

// Language numbers as the game's tables use them: 0 Afrikaans … 10 English … 40 ChineseSimplified,
// 41 ChineseTraditional, 42 Unknown.
enum Language : int {
    Afrikaans = 0,
    Arabic,
    Basque,
    Belarusian,
    Bulgarian,
    Catalan,
    Chinese,
    Czech,
    Danish,
    Dutch,
    English,
    Estonian,
    Faroese,
    Finnish,
    French,
    German,
    Greek,
    Hebrew,
    Hungarian,
    Icelandic,
    Indonesian,
    Italian,
    Japanese,
    Korean,
    Latvian,
    Lithuanian,
    Norwegian,
    Polish,
    Portuguese,
    Romanian,
    Russian,
    SerboCroatian,
    Slovak,
    Slovenian,
    Spanish,
    Swedish,
    Thai,
    Turkish,
    Ukrainian,
    Vietnamese,
    ChineseSimplified,
    ChineseTraditional,
    Unknown
};

int LanguageNumber();
void SetLanguageOverride(int number);  // < 0 clears the override
// Maps a locale such as "zh_CN", "zh-Hant-TW", "pt_BR.UTF-8" or "en" to the numbering above.
int LanguageFromLocale(const std::string& locale);

// Screen size in pixels and its reported dots per inch.
int ScreenWidth();
int ScreenHeight();
float Dpi();
void SetScreen(int width, int height, float dpi);

bool MultiTouchEnabled();
void SetMultiTouchEnabled(bool enabled);

}  // namespace engine::Device
