/*
 * Packs the looks of a room's objects into a fixed binary layout and unpacks them again. Integers
 * are moved byte by byte, so the layout doesn't depend on the machine's byte order, and floats
 * travel as their bit patterns. Encode and Decode both pass scale and rotation through ClampScale
 * and NormalRotation, so what is written reads back unchanged. Decode settles the header and the
 * exact length before it touches an entry.
 */
#include "data/RoomLooks.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine/Compat.h"  // std::bit_cast where the library lacks it

bool RoomLooks::AnyChanged() const {
    return std::any_of(items.begin(), items.end(), [](const RoomObjectLook& l) { return l.Changed(); });
}

namespace RoomLooksFile {
namespace {
void PutU32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
uint32_t GetU32(const uint8_t* p) {
    // Each byte is widened before shifting; otherwise it would promote to a signed int, and a top
    // byte of 128 or more would shift into the sign bit. The caller must make sure four bytes are
    // there.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}
std::optional<RoomLooks> Fail(std::string* whyNot, const std::string& why) {
    if (whyNot) *whyNot = why;
    return std::nullopt;
}
}  // namespace

std::string FileName(int room) {
    return "RoomSave_" + std::to_string(room) + kExtension;
}

float ClampScale(float scale) {
    // std::clamp would hand a NaN straight back, so it is caught first. Infinity also becomes 1,
    // not the upper limit.
    if (!std::isfinite(scale)) return 1.0f;
    return std::clamp(scale, kMinScale, kMaxScale);
}

float NormalRotation(float degrees) {
    if (!std::isfinite(degrees)) return 0.0f;
    // fmod keeps the sign and leaves a value between -360 and 360, so one correction is enough to
    // reach the range above -180 up to and including 180: 190 becomes -170, -180 becomes 180, and
    // -360 gives the -0 handled below.
    float r = std::fmod(degrees, 360.0f);
    if (r > 180.0f) r -= 360.0f;
    if (r <= -180.0f) r += 360.0f;
    return r == 0.0f ? 0.0f : r;  // no -0 in a file
}

std::vector<uint8_t> Encode(const RoomLooks& looks) {
    std::vector<uint8_t> out(std::begin(kMagic), std::end(kMagic));
    out.push_back(kVersion);
    out.push_back(kEntrySize);
    out.push_back(0);
    out.push_back(0);
    PutU32(out, static_cast<uint32_t>(looks.items.size()));
    out.reserve(kHeaderSize + looks.items.size() * kEntrySize);
    for (const RoomObjectLook& l : looks.items) {
        // Entries have a fixed field order, 4 bytes each at offsets 0, 4, 8, 12 and 16, which
        // Decode reads back by the same offsets.
        PutU32(out, static_cast<uint32_t>(static_cast<int32_t>(l.type)));
        PutU32(out, static_cast<uint32_t>(l.key));
        PutU32(out, std::bit_cast<uint32_t>(ClampScale(l.scale)));
        PutU32(out, std::bit_cast<uint32_t>(NormalRotation(l.rotation)));
        PutU32(out, l.flipped ? 1u : 0u);
    }
    return out;
}

bool Looks(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), kMagic, 4) == 0;
}

std::optional<RoomLooks> Decode(std::span<const uint8_t> bytes, std::string* whyNot) {
    if (bytes.size() < kHeaderSize) return Fail(whyNot, "shorter than the 12-byte header");
    if (!Looks(bytes)) return Fail(whyNot, "not a room looks file (no \"WSRL\" at the start)");
    const uint8_t version = bytes[4], entrySize = bytes[5];
    if (version < 1) return Fail(whyNot, "version 0 is not a version");
    // A later version keeps the fields of this one at the start of each entry, so it reads too;
    // one whose entries are shorter than ours cannot have been written by any version.
    if (entrySize < kEntrySize)
        return Fail(whyNot, "entries of " + std::to_string(entrySize) + " bytes, fewer than the " +
                                std::to_string(kEntrySize) + " every version has");
    const uint32_t count = GetU32(bytes.data() + 8);
    if (count > kMaxEntries)
        return Fail(whyNot, std::to_string(count) + " entries, more than the " + std::to_string(kMaxEntries) +
                                " a room can hold");
    // The count is already capped, so this product stays small. The match must be exact: 3 entries
    // of 20 bytes need 72 bytes, and both a cut-off file and one with trailing bytes are refused.
    const size_t expected = kHeaderSize + static_cast<size_t>(count) * entrySize;
    if (bytes.size() != expected)
        return Fail(whyNot, std::to_string(bytes.size()) + " bytes where " + std::to_string(count) +
                                " entries take " + std::to_string(expected));
    RoomLooks looks;
    looks.items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        // The step is the file's own entry size, not kEntrySize. With 24-byte entries the third
        // starts at 12 + 48 = 60, and the 4 extra bytes of each are passed over.
        const uint8_t* p = bytes.data() + kHeaderSize + static_cast<size_t>(i) * entrySize;
        RoomObjectLook l;
        l.type = static_cast<RoomMoveType>(static_cast<int32_t>(GetU32(p)));
        l.key = static_cast<int32_t>(GetU32(p + 4));
        l.scale = ClampScale(std::bit_cast<float>(GetU32(p + 8)));
        l.rotation = NormalRotation(std::bit_cast<float>(GetU32(p + 12)));
        // Only bit 0 is tested, so a file that sets other flag bits still reads.
        l.flipped = (GetU32(p + 16) & 1u) != 0;
        looks.items.push_back(l);
    }
    return looks;
}

}  // namespace RoomLooksFile
