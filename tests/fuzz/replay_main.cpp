// Runs a fuzz entry without libFuzzer: every file of the corpus folders given, then copies of each
// with single bytes changed and with the end cut off, so the ordinary build exercises the entry on
// inputs near the seeds. Any fault aborts the program and fails the test.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
    std::vector<std::filesystem::path> files;
    for (int i = 1; i < argc; ++i)
        for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::cerr << "no corpus files\n";
        return 1;
    }
    size_t runs = 0;
    for (const auto& path : files) {
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> seed{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        LLVMFuzzerTestOneInput(seed.data(), seed.size());
        ++runs;
        // About sixty positions per file: ids, lengths, counts and type codes all get hit somewhere.
        const size_t stride = std::max<size_t>(7, seed.size() / 60);
        for (size_t at = 0; at < seed.size(); at += stride) {
            for (uint8_t v : {uint8_t{0x00}, uint8_t{0x01}, uint8_t{0x7F}, uint8_t{0x80}, uint8_t{0xFF}}) {
                std::vector<uint8_t> bad = seed;
                bad[at] = v;
                LLVMFuzzerTestOneInput(bad.data(), bad.size());
                ++runs;
            }
            LLVMFuzzerTestOneInput(seed.data(), at);
            ++runs;
        }
    }
    std::cout << runs << " inputs from " << files.size() << " corpus files ran clean\n";
    return 0;
}
