// ws-artpipe --src art --out build/res --cache CACHE_DIR [--state FILE] [-j N]
// --state keeps what was written to this output folder apart from a cache folder that other
// builds share (ArtPipeline.h).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "artpipe/ArtPipeline.h"
#include "engine/Log.h"

namespace {

// Turns the command line into options, runs the art pipeline once with them and reports the
// outcome. Arguments that cannot be used end the program through Usage, which logs a reason if it
// is given one and yields exit code 2. After the run the warnings come first, then the errors,
// then one summary line with the counts and the time taken; the exit code is 0 or 1 as the
// result's Ok() says.
int Usage(const char* message) {
    if (message) engine::Log::Error(std::string("ws-artpipe: ") + message);
    std::fprintf(stderr,
                 "usage: ws-artpipe --src ART_DIR --out RES_DIR --cache CACHE_DIR [--state FILE] [-j N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    artpipe::ArtPipelineOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Moves i on to the value it returns, so the loop does not read that value as an option of
        // its own. An option that ends the command line gets null.
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--src" || arg == "--out" || arg == "--cache" || arg == "--state" || arg == "-j") {
            const char* v = value();
            if (!v) return Usage("an option lacks its value");
            if (arg == "--src") options.src = v;
            if (arg == "--out") options.out = v;
            if (arg == "--cache") options.cache = v;
            if (arg == "--state") options.state = v;
            if (arg == "-j") {
                char* end = nullptr;
                const long n = std::strtol(v, &end, 10);
                // strtol stops at the first character it cannot use, so "8x" leaves end on the x
                // and is refused. An empty value parses as 0 and falls to the lower bound.
                if (*end != '\0' || n < 1 || n > 256) return Usage("-j takes a number from 1 to 256");
                options.jobs = static_cast<int>(n);
            }
        } else if (arg == "-h" || arg == "--help") {
            return Usage(nullptr);
        } else {
            return Usage(("unknown argument " + std::string(arg)).c_str());
        }
    }
    if (options.src.empty() || options.out.empty() || options.cache.empty())
        return Usage("--src, --out and --cache are required");

    const auto start = std::chrono::steady_clock::now();
    const artpipe::ArtPipelineResult r = artpipe::RunArtPipeline(options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (const auto& w : r.warnings) engine::Log::Warning("art: " + w);
    for (const auto& e : r.errors) engine::Log::Error("art: " + e);
    char summary[256];
    std::snprintf(
        summary, sizeof summary,
        "art: %d atlases, %d sprites, %d rendered, %d atlases rebuilt, %d files encoded, %d from the cache, "
        "%d written, %d removed (%.2f s)",
        r.atlases, r.sprites, r.rendered, r.atlasesBuilt, r.filesEncoded, r.filesReused, r.filesWritten,
        r.filesRemoved, seconds);
    engine::Log::Info(summary);
    return r.Ok() ? 0 : 1;
}
