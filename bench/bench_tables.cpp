// Reading the tables at launch: the common tables the start routine loads, and every text table
// the language table names.
#include <benchmark/benchmark.h>

#include <map>
#include <set>
#include <string>

#include "data/CommonData.h"
#include "data/TableManager.h"
#include "engine/Resources.h"

namespace {

void BM_InitCommonTable(benchmark::State& state) {
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    for (auto _ : state) {
        // Dropping the instance inside the loop makes each iteration read the tables anew instead
        // of finding them loaded. The cost of the reset is part of the measured time.
        CommonData::ResetInstance();
        try {
            CommonData::Instance().InitCommonTable();
        } catch (const std::exception& e) {
            state.SkipWithError(
                (std::string("tables in " WARDROBE_RES_DIR " cannot be read: ") + e.what()).c_str());
            // SkipWithError does not leave a range-based loop by itself, so the break is needed.
            break;
        }
        benchmark::DoNotOptimize(CommonData::Instance().GlobalTable.size());
    }
    CommonData::ResetInstance();
}

void BM_TextTables(benchmark::State& state) {
    engine::Resources::SetRoot(WARDROBE_RES_DIR);
    std::set<std::string> names;
    try {
        CommonData::ResetInstance();
        CommonData::Instance().InitCommonTable();
        // The set drops repeated names, so a text table shared by several languages is read once
        // per iteration. It holds copies, which stay valid after the reset below.
        for (const auto& [id, row] : CommonData::Instance().LanguageTable) names.insert(row.jsonName);
    } catch (const std::exception& e) {
        state.SkipWithError(
            (std::string("tables in " WARDROBE_RES_DIR " cannot be read: ") + e.what()).c_str());
        return;
    }
    CommonData::ResetInstance();
    for (auto _ : state) {
        try {
            for (const std::string& name : names) {
                // A new map for each table keeps rows from piling up between iterations; building
                // and freeing it is timed too.
                std::map<int, LanguageJsonObject> table;
                TableManager::Instance().LoadTable("Table/" + name, table);
                benchmark::DoNotOptimize(table.size());
            }
        } catch (const std::exception& e) {
            state.SkipWithError((std::string("text table cannot be read: ") + e.what()).c_str());
            break;
        }
    }
    // Reports how many distinct tables one iteration reads, so the time per table can be worked
    // out.
    state.counters["tables"] = static_cast<double>(names.size());
}

BENCHMARK(BM_InitCommonTable)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
