#pragma once
// Random numbers with a settable seed, so a scripted run repeats exactly.
#include <cstdint>
#include <random>

namespace engine::Random {

void SetSeed(uint32_t seed);
// Whole number in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
int Range(int minInclusive, int maxExclusive);
// Real number in [minInclusive, maxInclusive].
float Range(float minInclusive, float maxInclusive);
float Value();  // [0, 1]
std::mt19937& Generator();

}  // namespace engine::Random
