// Compares pictures pairwise: prints, for each pair, the largest difference of any channel of any
// pixel (0 to 255) and how many pixels differ at all. Exits 1 when a pair differs by more than the
// allowed difference (default 1), or differs in size, or a file cannot be read.
//
//   png_diff [--max N] A.png B.png [A2.png B2.png ...]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Texture.h"

int main(int argc, char** argv) {
    int allowed = 1, first = 1;
    if (argc > 2 && std::string(argv[1]) == "--max") {
        allowed = std::atoi(argv[2]);
        first = 3;
    }
    if (argc - first < 2 || (argc - first) % 2 != 0) {
        std::fprintf(stderr, "usage: png_diff [--max N] A.png B.png [A2.png B2.png ...]\n");
        return 2;
    }
    int status = 0;
    for (int i = first; i + 1 < argc; i += 2) {
        const engine::ImageRGBA a = engine::ImageRGBA::LoadPng(argv[i]),
                                b = engine::ImageRGBA::LoadPng(argv[i + 1]);
        if (a.Empty() || b.Empty() || a.width != b.width || a.height != b.height) {
            std::printf("%s: %s\n", argv[i + 1], a.Empty() || b.Empty() ? "cannot be read" : "sizes differ");
            status = 1;
            continue;
        }
        int worst = 0;
        size_t differing = 0;
        for (size_t p = 0; p < a.rgba.size(); p += 4) {
            int d = 0;
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(a.rgba[p + c] - b.rgba[p + c]));
            worst = std::max(worst, d);
            differing += d > 0;
        }
        std::printf("%s: largest difference %d/255, %zu of %d pixels differ%s\n", argv[i + 1], worst,
                    differing, a.width * a.height, worst > allowed ? "  FAIL" : "");
        if (worst > allowed) status = 1;
    }
    return status;
}
