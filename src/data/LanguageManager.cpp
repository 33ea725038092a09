/*
 * Builds the text table the game reads by filling gaps in the device language's table with
 * English. Init picks a path from the language rows, loads the tables and stores the merged result
 * last, so an exception on the way leaves the previous texts in place. Text only looks ids up in
 * that result, so Init must run first.
 */
#include "data/LanguageManager.h"

#include <map>

#include "data/CommonData.h"
#include "data/TableManager.h"
#include "engine/Device.h"
#include "engine/Log.h"

namespace {
using TextTable = std::map<int, LanguageJsonObject>;

TextTable Load(const std::string& path) {
    TextTable table;
    TableManager::Instance().LoadTable(path, table);
    return table;
}
}  // namespace

void LanguageManager::Init() {
    CommonData& common = CommonData::Instance();
    const int n = engine::Device::LanguageNumber();

    const auto englishRow = common.LanguageTable.find(kEnglishRow);
    const std::string englishPath =
        "Table/" +
        (englishRow != common.LanguageTable.end() ? englishRow->second.jsonName : std::string(kEnglishTable));

    std::string chosenPath = englishPath;
    // Rows are numbered one above the language number: 10 leads to row 11, which is kEnglishRow.
    if (auto row = common.LanguageTable.find(n + 1); row != common.LanguageTable.end()) {
        chosenPath = "Table/" + row->second.jsonName;
    } else {
        engine::Log::Warning("text: language " + std::to_string(n) + " has no row " + std::to_string(n + 1) +
                             " in Table/default_language; using " + englishPath);
    }

    TextTable chosen;
    if (chosenPath != englishPath) {
        try {
            // Load fills a table of its own, so a throw leaves `chosen` empty, not partly filled.
            chosen = Load(chosenPath);
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("text: the text table cannot be read (") + e.what() + "); using " +
                               englishPath);
            chosenPath = englishPath;
        }
    }
    // English is read even when another table was chosen: it fills whatever that table lacks.
    TextTable english = Load(englishPath);
    // Copied, not moved, because the loop below still searches `english`. An id missing here is
    // then missing from both and is logged as an error.
    if (chosenPath == englishPath) chosen = english;

    for (int id : kGameTextIds) {
        if (chosen.count(id)) continue;
        auto fallback = english.find(id);
        if (fallback == english.end()) {
            engine::Log::Error("text: text " + std::to_string(id) + " is missing from " + chosenPath +
                               (chosenPath == englishPath ? std::string() : " and from " + englishPath));
            // The id stays absent, so launch goes on and Text throws only if that text is
            // requested.
            continue;
        }
        engine::Log::Warning("text: text " + std::to_string(id) + " is missing from " + chosenPath +
                             "; using " + englishPath);
        chosen.emplace(id, fallback->second);
    }
    common.LanguageData = std::move(chosen);
}

std::string LanguageManager::Text(int id) {
    return CommonData::Instance().LanguageData.at(id).text;
}
