// Fuzz entry for the looks file beside a room's record: any bytes either read as a looks file or
// are refused with a reason; what reads is in range and encodes to bytes that read back the same.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "data/RoomLooks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string why;
    const auto looks = RoomLooksFile::Decode(std::span<const uint8_t>(data, size), &why);
    if (!looks) {
        if (why.empty()) std::abort();
        return 0;
    }
    for (const RoomObjectLook& l : looks->items) {
        if (!(l.scale >= RoomLooksFile::kMinScale && l.scale <= RoomLooksFile::kMaxScale)) std::abort();
        if (!(l.rotation > -180.0f && l.rotation <= 180.0f)) std::abort();
    }
    const auto again = RoomLooksFile::Decode(RoomLooksFile::Encode(*looks));
    if (!again || !(*again == *looks)) std::abort();
    return 0;
}
