/*
 * Tests how the device language selects a text table and how gaps in that table are filled.
 * UseRoot points the resources at a folder and loads the language rows into CommonData; InitFor
 * then overrides the device language and runs Init, after which Text answers by id. That order
 * matters, since Init works from the rows UseRoot loaded. Two tests run on the shipped resources
 * and one on small tables written to a temporary folder, with log lines captured to check what was
 * reported.
 */
#include "data/LanguageManager.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "data/CommonData.h"
#include "data/TableManager.h"
#include "engine/Device.h"
#include "engine/Format.h"
#include "engine/Log.h"
#include "engine/Resources.h"
#include "support/TempFolder.h"

namespace fs = std::filesystem;

namespace {

using TextTable = std::map<int, LanguageJsonObject>;

// The two literals are joined at compile time, so the macro must expand to a string literal.
const std::string kShipped = WARDROBE_SOURCE_DIR "/resources";

class LanguageManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        CommonData::ResetInstance();
        engine::Log::SetSink([this](engine::LogLevel level, std::string_view line) {
            lines.push_back({level, std::string(line)});
        });
    }
    // The language override, the log sink and CommonData outlive the fixture, so they are reset
    // here for the next test. tempRoot stays empty unless a test made a folder, and the shipped
    // resources are never removed.
    void TearDown() override {
        engine::Device::SetLanguageOverride(-1);
        engine::Log::SetSink({});
        CommonData::ResetInstance();
        if (!tempRoot.empty()) fs::remove_all(tempRoot);
    }
    void UseRoot(const std::string& root) {
        engine::Resources::SetRoot(root);
        TableManager::Instance().LoadTable("Table/default_language", CommonData::Instance().LanguageTable);
    }
    void InitFor(int language) {
        engine::Device::SetLanguageOverride(language);
        LanguageManager::Instance().Init();
    }
    static TextTable Load(const std::string& name) {
        TextTable table;
        TableManager::Instance().LoadTable("Table/" + name, table);
        return table;
    }
    // Both fragments must occur in the same line; one in each of two lines does not count.
    bool Logged(const std::string& a, const std::string& b) const {
        for (const auto& [level, line] : lines)
            if (line.find(a) != std::string::npos && line.find(b) != std::string::npos) return true;
        return false;
    }

    std::vector<std::pair<engine::LogLevel, std::string>> lines;
    std::string tempRoot;
};

TEST_F(LanguageManagerTest, DeviceLanguagePicksItsRow) {
    UseRoot(kShipped);
    // Device languages count from 0 and the rows from 1, so language 10 is looked up in row 11 and
    // must name language_en.
    const std::pair<int, const char*> cases[] = {
        {10, "language_en"},    {40, "language_zh_cn"}, {42, "language_en"}, {6, "language_zh_cn"},
        {41, "language_zh_tw"}, {22, "language_ja"},    {34, "language_es"}, {0, "language_en"}};
    for (auto [language, table] : cases) {
        SCOPED_TRACE(language);
        EXPECT_EQ(CommonData::Instance().LanguageTable.at(language + 1).jsonName, table);
        InitFor(language);
        const TextTable expected = Load(table);
        // Equal sizes together with a match for each expected id rule out extra entries as well as
        // wrong ones.
        ASSERT_EQ(CommonData::Instance().LanguageData.size(), expected.size());
        for (const auto& [id, row] : expected) EXPECT_EQ(LanguageManager::Text(id), row.text) << id;
    }
    // The last case above was language 0, so the English table is the one in use here.
    EXPECT_EQ(LanguageManager::Text(10018), "Yes");
    EXPECT_THROW(LanguageManager::Text(99999), std::out_of_range);
    EXPECT_TRUE(lines.empty());
}

// Every shipped text table loads through the table reader as the whole JSON array it is (no record
// dropped), holds every id the game reads, and keeps the placeholders of the two patterns.
TEST_F(LanguageManagerTest, ShippedTablesHoldEveryTextTheGameReads) {
    UseRoot(kShipped);
    const auto& rows = CommonData::Instance().LanguageTable;
    ASSERT_EQ(rows.size(), 43u);
    EXPECT_EQ(rows.begin()->first, 1);
    EXPECT_EQ(rows.rbegin()->first, 43);

    std::set<std::string> names;
    // The set folds rows that share a table, and the folder scan adds language files that no row
    // names, so those are checked too.
    for (const auto& [key, row] : rows) names.insert(row.jsonName);
    for (const auto& entry : fs::directory_iterator(kShipped + "/Table"))
        if (entry.path().filename().string().starts_with("language_"))
            names.insert(entry.path().stem().string());
    EXPECT_EQ(names.size(), 10u);

    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const TextTable table = Load(name);
        std::ifstream in(kShipped + "/Table/" + name + ".json", std::ios::binary);
        const auto whole = nlohmann::json::parse(in);
        // The file is parsed a second time without the table reader, so a record the reader
        // dropped shows up as a difference in count.
        EXPECT_EQ(whole.size(), table.size());
        for (int id : LanguageManager::kGameTextIds) {
            ASSERT_TRUE(table.count(id)) << id;
            EXPECT_FALSE(table.at(id).text.empty()) << id;
        }
        const std::string name10022 = table.at(10022).text;
        EXPECT_NE(name10022.find("{0}"), std::string::npos);
        // One argument must use up all the slots: a leftover brace would mean the text has a
        // placeholder besides {0}.
        EXPECT_EQ(engine::FormatPattern(name10022, 7).find("{"), std::string::npos);
        const std::string progress = table.at(10053).text;
        for (const char* slot : {"{0}", "{1}", "{2}"})
            EXPECT_NE(progress.find(slot), std::string::npos) << slot;
    }
}

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

TEST_F(LanguageManagerTest, GapsAreFilledFromEnglishAndLogged) {
    tempRoot = testsupport::FreshTempFolder("language");
    fs::create_directories(tempRoot + "/Table");
    std::string english = "[\n";
    for (int id : LanguageManager::kGameTextIds)
        english += R"({"ID":)" + std::to_string(id) + R"(,"text":"en)" + std::to_string(id) + "\"},\n";
    // Each record ends in a comma and a newline; cutting the last two characters keeps the array
    // valid JSON.
    english.resize(english.size() - 2);
    Write(tempRoot + "/Table/language_en.json", english + "\n]");
    // A partial translation: only "Yes" and "No".
    Write(tempRoot + "/Table/language_xx.json",
          "[\n{\"ID\":10018,\"text\":\"da\"},\n{\"ID\":10019,\"text\":\"nyet\"}\n]");
    // Rows 1, 6 and 11 serve languages 0, 5 and 10: a table with no file, the partial translation,
    // and English itself.
    Write(tempRoot + "/Table/default_language.json",
          "[\n{\"ID\":1,\"jsonName\":\"language_gone\"},\n{\"ID\":6,\"jsonName\":\"language_xx\"},\n"
          "{\"ID\":11,\"jsonName\":\"language_en\"}\n]");
    UseRoot(tempRoot);

    InitFor(5);
    EXPECT_EQ(LanguageManager::Text(10018), "da");
    EXPECT_EQ(LanguageManager::Text(10033), "en10033");
    // Two texts come from the translation and the rest from English, which together make up the
    // full id list.
    EXPECT_EQ(CommonData::Instance().LanguageData.size(), LanguageManager::kGameTextIds.size());
    EXPECT_TRUE(Logged("10033", "Table/language_xx"));
    EXPECT_TRUE(Logged("10053", "Table/language_xx"));
    EXPECT_FALSE(Logged("10018", "Table/language_xx"));

    // No row for the language at all, and a row naming a table that is not there.
    const std::tuple<int, const char*, const char*> gaps[] = {
        {30, "31", "Table/default_language"}, {0, "Table/language_gone", "Table/language_en"}};
    // Language 30 needs row 31, which does not exist; language 0 finds row 1, whose table has no
    // file. Either way English is used and a single line is logged, so lines is cleared before
    // each case.
    for (auto [language, first, second] : gaps) {
        SCOPED_TRACE(language);
        lines.clear();
        InitFor(language);
        EXPECT_EQ(LanguageManager::Text(10018), "en10018");
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_TRUE(Logged(first, second));
    }
}

}  // namespace
