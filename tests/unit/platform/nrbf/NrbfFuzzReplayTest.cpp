// Runs the fuzz entry over the seed corpus and damaged copies of it, so builds without libFuzzer
// still exercise it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "unit/platform/nrbf/NrbfBytes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
#include "fuzz/nrbf_fuzz.cpp"

TEST(NrbfFuzzReplayTest, SeedsAndTheirMutationsRunClean) {
    std::vector<std::vector<uint8_t>> seeds = {nrbftest::RoleFixture().b, nrbftest::RoomFixture().b};
    const std::filesystem::path corpus =
        std::filesystem::path(WARDROBE_SOURCE_DIR) / "tests/fuzz/corpus/nrbf";
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        std::ifstream in(entry.path(), std::ios::binary);
        seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ASSERT_GT(seeds.size(), 2u) << "no seed files in " << corpus;
    for (const auto& seed : seeds) {
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        // Every single-byte change to a few positions: ids, lengths, counts and type codes all
        // get hit somewhere.
        for (size_t at = 0; at < seed.size(); at += 7) {
            for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                std::vector<uint8_t> bad = seed;
                bad[at] = v;
                LLVMFuzzerTestOneInput(bad.data(), bad.size());
            }
        }
    }
}
