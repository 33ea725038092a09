/*
 * Turns a character's map of item colours into a versioned JSON side document and back. Read and
 * Write build the path with RelativePath, go through Decode or Encode, and leave the disk work to
 * LocalDataManager. Decode refuses a document without a usable "items" object but only drops
 * single bad entries, and Read turns each outcome into a plain map, logging what was lost. Nothing
 * is cached here, so each Read looks at the disk again.
 */
#include "data/RoleColors.h"

#include <charconv>
#include <filesystem>
#include <system_error>

#include "data/ConstClass.h"
#include "data/LocalDataManager.h"
#include "engine/Log.h"
#include "platform/SideFile.h"

namespace RoleColors {

std::string RelativePath(int saveID) {
    return std::string(ConstClass::BodyDir) + ConstClass::BodySave + std::to_string(saveID) + kSuffix;
}

bool IsColourFileName(const std::string& name) {
    // The first character of BodySave belongs to the path, not to a bare file name, so it is cut
    // off before comparing.
    const std::string prefix = std::string(ConstClass::BodySave).substr(1);
    const std::string suffix = kSuffix;
    // The length test comes first: it demands at least one character between prefix and suffix,
    // and keeps the subtraction in the suffix compare from wrapping below zero.
    if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
        name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
        return false;
    int n = 0;
    const char* b = name.data() + prefix.size();
    const char* e = name.data() + name.size() - suffix.size();
    // The number must fill the whole gap: "BodySave_12a.colours" stops at the "a" and is refused,
    // as is a number too large for an int.
    auto [ptr, ec] = std::from_chars(b, e, n);
    return ec == std::errc() && ptr == e;
}

bool IsColorText(const std::string& text) {
    return text.size() == 6 && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

std::vector<uint8_t> Encode(const ItemColors& colors) {
    nlohmann::json items = nlohmann::json::object();
    for (const auto& [id, text] : colors) items[std::to_string(id)] = text;
    return platform::FormatSideDocument({{"items", items}}, kVersion);
}

std::optional<ItemColors> Decode(std::span<const uint8_t> bytes, std::string* whyNot,
                                 std::vector<std::string>* dropped) {
    auto doc = platform::ParseSideDocument(bytes, kVersion, whyNot);
    if (!doc) return std::nullopt;
    auto items = doc->find("items");
    if (items == doc->end() || !items->is_object()) {
        if (whyNot) *whyNot = "no \"items\" object";
        return std::nullopt;
    }
    ItemColors out;
    for (auto it = items->begin(); it != items->end(); ++it) {
        int id = 0;
        const std::string& key = it.key();
        auto [ptr, ec] = std::from_chars(key.data(), key.data() + key.size(), id);
        // Ids must be positive and use up the whole key, so "7001x", "0" and "-5" are all dropped.
        if (ec != std::errc() || ptr != key.data() + key.size() || id <= 0) {
            if (dropped) dropped->push_back("\"" + key + "\" is not an item id");
            continue;
        }
        // The is_string test must stay in front, since get<std::string>() throws on a number or an
        // object.
        if (!it->is_string() || !IsColorText(it->get<std::string>())) {
            if (dropped) dropped->push_back("item " + key + ": " + it->dump() + " is not a colour");
            continue;
        }
        // Two spellings of one id, such as "07001" and "7001", land on the same entry, and the one
        // visited later wins.
        out[id] = it->get<std::string>();
    }
    return out;
}

ItemColors Read(int saveID) {
    auto fail = [&](const std::string& why) {
        engine::Log::Warning("the colours of character " + std::to_string(saveID) + " could not be read (" +
                             why + "); it wears its own colours and the file is left as it is");
        return ItemColors{};
    };
    const std::string relative = RelativePath(saveID);
    std::error_code ec;
    // Absence is checked separately because ReadSideFile gives nothing both for a missing file and
    // for an unusable one, and only the second deserves a warning.
    if (!std::filesystem::exists(LocalDataManager::DataPath(relative), ec)) return {};
    auto bytes = LocalDataManager::ReadSideFile(relative, platform::kMaxSideFileBytes);
    if (!bytes)
        return fail("not a plain file of at most " + std::to_string(platform::kMaxSideFileBytes) + " bytes");
    std::string why;
    std::vector<std::string> dropped;
    auto colors = Decode(*bytes, &why, &dropped);
    if (!colors) return fail(why);
    for (const std::string& d : dropped)
        engine::Log::Warning("the colours of character " + std::to_string(saveID) + ": " + d + ", left out");
    return *colors;
}

bool Write(int saveID, const ItemColors& colors) {
    const std::string relative = RelativePath(saveID);
    std::error_code ec;
    // An empty map is still written over an existing file; skipping that would bring the old
    // colours back on the next Read.
    if (colors.empty() && !std::filesystem::exists(LocalDataManager::DataPath(relative), ec)) return true;
    return LocalDataManager::SaveSideFile(relative, Encode(colors));
}

void Remove(int saveID) {
    LocalDataManager::RemoveSideFile(RelativePath(saveID));
}

}  // namespace RoleColors
