// The browser build breaks lines by the engine's own rules (it has no libunibreak). On every text
// the game ships, in every language, they must find the breaks libunibreak finds, so a button or
// a dialogue wraps the same in a browser as on a phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/FontSystem.h"
#include "engine/LineBreak.h"

namespace {

std::string Show(std::u32string_view text, const std::vector<bool>& breaks) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        std::u32string one(1, c);
        std::string utf8;
        for (char32_t k : one) {
            if (k < 0x80)
                utf8 += static_cast<char>(k);
            else if (k < 0x800)
                utf8 += {static_cast<char>(0xC0 | (k >> 6)), static_cast<char>(0x80 | (k & 0x3F))};
            else if (k < 0x10000)
                utf8 += {static_cast<char>(0xE0 | (k >> 12)), static_cast<char>(0x80 | ((k >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (k & 0x3F))};
            else
                utf8 += {static_cast<char>(0xF0 | (k >> 18)), static_cast<char>(0x80 | ((k >> 12) & 0x3F)),
                         static_cast<char>(0x80 | ((k >> 6) & 0x3F)), static_cast<char>(0x80 | (k & 0x3F))};
        }
        out += utf8;
        if (breaks[i] && i + 1 < text.size()) out += "|";
    }
    return out;
}

TEST(BuiltinLineBreaksTest, AgreeWithLibunibreakOnEveryShippedText) {
    const std::filesystem::path tables = std::filesystem::path(WARDROBE_SOURCE_DIR) / "resources" / "Table";
    int texts = 0;
    std::vector<std::string> differences;
    for (const auto& entry : std::filesystem::directory_iterator(tables)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("language_", 0) != 0) continue;
        std::ifstream in(entry.path());
        const auto rows = nlohmann::json::parse(in);
        for (const auto& row : rows) {
            if (!row.contains("text") || !row["text"].is_string()) continue;
            const std::u32string text = engine::FontSystem::DecodeUtf8(row["text"].get<std::string>());
            if (text.empty()) continue;
            ++texts;
            // Without a language, as the browser build (which has no tailoring by language) does.
            const auto builtin = engine::BuiltinLineBreakOpportunities(text);
            const auto library = engine::LineBreakOpportunities(text);
            if (builtin != library)
                differences.push_back(name + ": builtin " + Show(text, builtin) + "   libunibreak " +
                                      Show(text, library));
        }
    }
    // And texts as the game fills them in, with what players type.
    for (const char* typed :
         {"Watch 3 videos to unlock (1/3)", "观看3个视频即可解锁（1/3）", "おしゃれさん12号", "Stufe 3-4",
          "e-mail me", "state-of-the-art look", "\"Hi!\" she said", "Paris\u00a0Fashion week", "a\u200bb",
          "「こんにちは」と言った。", "Wait\u2014what?", "¿Qué tal? ¡Bien!", "x -5 y"}) {
        const std::u32string text = engine::FontSystem::DecodeUtf8(typed);
        ++texts;
        const auto builtin = engine::BuiltinLineBreakOpportunities(text);
        const auto library = engine::LineBreakOpportunities(text);
        if (builtin != library)
            differences.push_back(std::string("typed: builtin ") + Show(text, builtin) + "   libunibreak " +
                                  Show(text, library));
    }
    EXPECT_GT(texts, 100);
    std::ostringstream all;
    for (const auto& d : differences) all << d << "\n";
    EXPECT_TRUE(differences.empty()) << differences.size() << " texts break differently:\n" << all.str();
}

}  // namespace
