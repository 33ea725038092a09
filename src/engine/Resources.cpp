#include "engine/Resources.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine::Resources {
namespace {
std::string& RootRef() {
    static std::string root = "res";
    return root;
}
}  // namespace

void SetRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    RootRef() = std::move(root);
}
const std::string& Root() { return RootRef(); }

std::optional<std::string> Find(std::string_view path) {
    // Resource paths are relative to the root; "..", absolute paths and empty names never
    // address anything, so a name taken from data cannot reach outside the resources folder.
    if (path.empty() || path.front() == '/') return std::nullopt;
    std::filesystem::path rel{std::string(path)};
    for (const auto& part : rel)
        if (part == "..") return std::nullopt;
    static const char* const kExtensions[] = {"", ".json", ".txt", ".png", ".ogg", ".wav"};
    std::error_code ec;
    for (const char* ext : kExtensions) {
        std::string full = RootRef() + "/" + std::string(path) + ext;
        if (std::filesystem::is_regular_file(full, ec)) return full;
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& fullPath) {
    std::ifstream in(fullPath, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return buffer.str();
}

std::optional<std::string> LoadText(std::string_view path) {
    auto full = Find(path);
    if (!full) return std::nullopt;
    return ReadFile(*full);
}

}  // namespace engine::Resources
