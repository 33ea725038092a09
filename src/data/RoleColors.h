#pragma once
// The colours a player gave a character's clothes, kept beside the character's save record in
// "BodyDir/BodySave_<n>.colours" (the record itself keeps its layout for good):
//   {"version": 1, "items": {"7001": "FF8FB8", "5003": "4A3028"}}
// item id -> colour text, six hex digits without "#". A character without the file wears every
// item in its own colours.
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

using ItemColors = std::map<int, std::string>;

namespace RoleColors {

inline constexpr int kVersion = 1;
inline constexpr const char* kSuffix = ".colours";

// The file's path below the data folder: "/BodyDir/BodySave_<n>.colours".
std::string RelativePath(int saveID);
// Whether `name` (a file name in BodyDir) is a character's colour file.
bool IsColourFileName(const std::string& name);

// Whether `text` is a colour the game stores: exactly six hexadecimal digits.
bool IsColorText(const std::string& text);

std::vector<uint8_t> Encode(const ItemColors& colors);
// The colours a file's bytes hold. A file that is not a colour file at all gives nothing (with the
// reason); within one, an entry whose id is not a number or whose colour is not a colour is left
// out, and its reason added to `dropped`.
std::optional<ItemColors> Decode(std::span<const uint8_t> bytes, std::string* whyNot = nullptr,
                                 std::vector<std::string>* dropped = nullptr);

// Character `saveID`'s colours; none when it has no file or the file is not readable (which is
// logged, and the file left as it is).
ItemColors Read(int saveID);
// Writes the colours of character `saveID`; with no colours and no file there, writes nothing.
// False (logged with "Write:") when the write failed.
bool Write(int saveID, const ItemColors& colors);
// Removes the file with its character.
void Remove(int saveID);

}  // namespace RoleColors
