#pragma once
// How each object of a saved room is sized, turned and mirrored. The room record keeps its layout
// forever (older builds and BinaryFormatter read it), so this lives in a small file of its own
// beside it: "RoomSave_<n>.looks", one entry per object of the record, in the record's order.
//
// The file, little-endian:
//   "WSRL"               4 bytes, what the file is
//   version              u8, 1
//   entry size           u8, bytes per entry (20 in version 1; a later version may add fields
//                        at the end of an entry, which this reader skips)
//   reserved             u16, 0
//   count                u32, entries that follow
//   entries              count × entry size:
//     type               i32, the object's RoomMoveType
//     key                i32, its room-table id, or the character's number for a Body
//     scale              f32, the size against the picture's own (1 = as placed)
//     rotation           f32, degrees, counter-clockwise
//     flags              u32, bit 0: mirrored left to right; other bits are kept for later
// The type and key let a reader tell when the record beside it was rewritten without this file
// (by an older build): an entry applies only to an object of the same kind and id.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/GameEnums.h"

struct RoomObjectLook {
    RoomMoveType type{};
    int32_t key = 0;
    float scale = 1.0f;
    float rotation = 0.0f;
    bool flipped = false;

    // Sized, turned or mirrored at all.
    bool Changed() const { return scale != 1.0f || rotation != 0.0f || flipped; }
    bool operator==(const RoomObjectLook&) const = default;
};

struct RoomLooks {
    std::vector<RoomObjectLook> items;

    // Any object sized, turned or mirrored: a room without is written without the file.
    bool AnyChanged() const;
    bool operator==(const RoomLooks&) const = default;
};

namespace RoomLooksFile {
inline constexpr char kMagic[4] = {'W', 'S', 'R', 'L'};
inline constexpr uint8_t kVersion = 1;
inline constexpr uint8_t kEntrySize = 20;
inline constexpr size_t kHeaderSize = 12;
// More objects than any room can hold; a larger count is a damaged file.
inline constexpr uint32_t kMaxEntries = 4096;
// The largest file any version can write (the entry size is one byte).
inline constexpr size_t kMaxBytes = kHeaderSize + 255 * static_cast<size_t>(kMaxEntries);
// What the player can set, and what a file is held to (a value outside is brought inside).
inline constexpr float kMinScale = 0.4f, kMaxScale = 2.5f;
// Beside "RoomSave_<n>.data".
inline constexpr const char* kExtension = ".looks";

// The file name of room `room`'s looks, relative to the data folder ("RoomSave_3.looks").
std::string FileName(int room);
std::vector<uint8_t> Encode(const RoomLooks& looks);
// Nothing for bytes that are not a looks file of a version this build reads, with the reason in
// whyNot. Values are brought into range: a scale outside the limits is clamped, a rotation is
// taken modulo 360, a value that is not a number reads as the default.
std::optional<RoomLooks> Decode(std::span<const uint8_t> bytes, std::string* whyNot = nullptr);
// Whether the bytes start like a looks file (for tools that take any save).
bool Looks(std::span<const uint8_t> bytes);
// The player's value brought into range, as Decode does.
float ClampScale(float scale);
float NormalRotation(float degrees);
}  // namespace RoomLooksFile
