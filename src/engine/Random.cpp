/*
 * Draws whole and real numbers from one generator shared by all callers, seeded from the random
 * device on first use unless SetSeed then replaces that state.
 */
#include "engine/Random.h"

namespace engine::Random {

std::mt19937& Generator() {
    static std::mt19937 gen(std::random_device{}());
    return gen;
}

void SetSeed(uint32_t seed) {
    Generator().seed(seed);
}

int Range(int minInclusive, int maxExclusive) {
    if (maxExclusive <= minInclusive) return minInclusive;
    std::uniform_int_distribution<int> d(minInclusive, maxExclusive - 1);
    return d(Generator());
}

float Range(float minInclusive, float maxInclusive) {
    if (maxInclusive <= minInclusive) return minInclusive;
    // Draw on a closed interval: 24 bits of resolution cover a float's mantissa.
    uint32_t bits = Generator()() >> 8;
    // The largest draw is 2^24 - 1 = 16777215, so the quotient reaches exactly 1.
    return minInclusive + (maxInclusive - minInclusive) * (static_cast<float>(bits) / 16777215.f);
}

float Value() {
    return Range(0.f, 1.f);
}

}  // namespace engine::Random
