#pragma once
#include <string>
#include <vector>

struct TableProblem {
    std::string table;
    std::string id;
    std::string reason;
};

// Loads every table with the game's own loader from a built resources folder and checks every rule
// the game relies on; returns each broken rule.
std::vector<TableProblem> CheckTables(const std::string& resDir);
int TablesCheckCommand(const std::string& resDir);
