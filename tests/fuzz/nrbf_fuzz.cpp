// Fuzz entry for the save file reader: any byte string either decodes or fails with NrbfError,
// and whatever decodes as a save record writes back out to a stream that reads the same again.
// The records' direct reader and writer must agree with the general ones on every input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data/LocalDataManager.h"
#include "platform/NrbfReader.h"

namespace {

// Touches every node and every resolved reference so a dangling pointer shows under ASan.
size_t Walk(const platform::nrbf::Graph& graph) {
    size_t seen = 0;
    for (const platform::nrbf::Node& node : graph.Nodes()) {
        seen += node.ClassName().size() + node.text.size();
        for (const auto* values : {&node.members, &node.elements})
            for (const platform::nrbf::Value& v : *values)
                if (v.node) seen += static_cast<size_t>(v.node->id & 1);
    }
    return seen;
}

template <typename T>
void CheckStable(std::span<const uint8_t> bytes) {
    auto record = LocalDataManager::Decode<T>(bytes);
    auto viaGraph = LocalDataManager::DecodeGraph<T>(bytes);
    if (record.has_value() != viaGraph.has_value()) std::abort();
    if (!record) return;
    // Compared as bytes: a NaN position is equal to itself there.
    if (LocalDataManager::EncodeGraph(*record) != LocalDataManager::EncodeGraph(*viaGraph)) std::abort();
    if (LocalDataManager::Encode(*record) != LocalDataManager::EncodeGraph(*record)) std::abort();
    std::vector<uint8_t> once = LocalDataManager::Encode(*record);
    auto again = LocalDataManager::Decode<T>(once);
    if (!again || LocalDataManager::Encode(*again) != once) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::span<const uint8_t> bytes(data, size);
    try {
        volatile size_t sink = Walk(platform::nrbf::Decode(bytes));
        (void)sink;
    } catch (const platform::nrbf::NrbfError&) {
    }
    CheckStable<LocalRoleData>(bytes);
    CheckStable<LocalRoomData>(bytes);
    return 0;
}
