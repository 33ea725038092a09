#pragma once
// Resource paths without extension ("Table/global", "Panel/StartPanel") map to files under the
// built resources folder. The extension is found by trying the kinds a resource may have.
#include <optional>
#include <string>
#include <string_view>

namespace engine::Resources {

void SetRoot(std::string root);
const std::string& Root();

// Full file path of a resource if a file exists for it (tries the path as given, then with
// ".json", ".txt", ".png", ".ogg", ".wav").
std::optional<std::string> Find(std::string_view path);
// Whole text of a text resource, or nothing when there is no such resource.
std::optional<std::string> LoadText(std::string_view path);
// Reads a file by absolute path (used by tools and by the resource loaders).
std::optional<std::string> ReadFile(const std::string& fullPath);

}  // namespace engine::Resources
