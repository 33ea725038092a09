#pragma once
// The namespace each test file keeps its helpers and tests in: its own in a batch of files (the
// build gives every file a name of its own), and one name when files are compiled one by one.
#ifndef WARDROBE_UNITY_ID
#define WARDROBE_UNITY_ID game_test
#endif
// Runs the game binary headless with a script and collects what it wrote.
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include "support/TempFolder.h"

struct GameRun {
    int exitCode = -1;
    std::string output;
};

inline std::filesystem::path TempDir(const std::string& name) {
    return testsupport::FreshTempFolder("wardrobe-game-" + name);
}

// Runs a shell command, collecting what it prints (both streams) and its exit code.
inline GameRun RunCommand(const std::string& cmd) {
    GameRun run;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) run.output.append(buf, n);
        const int status = pclose(p);
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// Writes `script` to a file in `dir` and runs the game on it with `options`.
inline GameRun RunGame(const std::filesystem::path& dir, const std::string& script,
                       const std::string& options) {
    const auto file = dir / "script.txt";
    std::ofstream(file) << script;
    return RunCommand(std::string(WARDROBE_BIN) + " --headless --script " + file.string() + " --data-dir " +
                      (dir / "data").string() + " " + options);
}

inline nlohmann::json ReadJson(const std::filesystem::path& file) {
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// Depth-first search by node path ("CanvasRoot/Canvas/StartLoading/cn").
inline const nlohmann::json* FindInTree(const nlohmann::json& nodes, const std::string& path) {
    const auto slash = path.find('/');
    const std::string head = path.substr(0, slash);
    for (const auto& n : nodes)
        if (n["name"] == head)
            return slash == std::string::npos ? &n : FindInTree(n["children"], path.substr(slash + 1));
    return nullptr;
}

struct Png {
    SDL_Surface* surface = nullptr;
    explicit Png(const std::filesystem::path& file) {
        if (SDL_Surface* raw = IMG_Load(file.c_str())) {
            surface = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
            SDL_FreeSurface(raw);
        }
    }
    ~Png() { SDL_FreeSurface(surface); }
    Png(const Png&) = delete;
    Png& operator=(const Png&) = delete;
    bool ok() const { return surface != nullptr; }
    int w() const { return surface->w; }
    int h() const { return surface->h; }
    const uint8_t* at(int x, int y) const {
        return static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
    }
    // Mean absolute difference per channel over a region, against another image of the same size.
    double Diff(const Png& o, int x0, int y0, int x1, int y1) const {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) sum += std::abs(at(x, y)[c] - o.at(x, y)[c]);
        return sum / ((x1 - x0) * (y1 - y0) * 3.0);
    }
    // The largest difference of one colour channel between the two pictures in the rectangle.
    int MaxDiff(const Png& o, int x0, int y0, int x1, int y1) const {
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(at(x, y)[c] - o.at(x, y)[c]));
        return most;
    }
    // Number of distinct colours in a coarse grid: a blank frame has one.
    int Variety() const {
        std::set<uint32_t> seen;
        for (int y = 0; y < h(); y += 16)
            for (int x = 0; x < w(); x += 16) {
                const uint8_t* p = at(x, y);
                seen.insert((p[0] >> 4) << 8 | (p[1] >> 4) << 4 | (p[2] >> 4));
            }
        return static_cast<int>(seen.size());
    }
};

// A resources folder made of links to the built one, leaving out `skip` (paths relative to it).
inline std::filesystem::path LinkedResources(const std::filesystem::path& dir,
                                             const std::set<std::string>& skip) {
    namespace fs = std::filesystem;
    const fs::path built = WARDROBE_BUILT_RES, out = dir / "res";
    for (const auto& entry : fs::recursive_directory_iterator(built)) {
        const fs::path relative = fs::relative(entry.path(), built);
        if (skip.count(relative.string()) || skip.count(relative.begin()->string())) continue;
        if (entry.is_directory())
            fs::create_directories(out / relative);
        else
            fs::create_symlink(entry.path(), out / relative);
    }
    return out;
}

// The Java machine inside a sanitized game needs its own SIGSEGV handling (ignored elsewhere).
inline const char* kJavaSanitizerEnv = "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0 ";

// Runs the game with the desktop demo advert network set up by `demoSettings`.
inline GameRun RunWithAdverts(const std::filesystem::path& dir, const std::string& demoSettings,
                              const std::string& script, const std::string& options = "") {
    std::filesystem::create_directories(dir / "data");
    std::ofstream(dir / "data" / "demo_ads.properties") << demoSettings;
    std::ofstream(dir / "script.txt") << script;
    return RunCommand(std::string("env ") + kJavaSanitizerEnv + WARDROBE_BIN + " --headless --script " +
                      (dir / "script.txt").string() + " --data-dir " + (dir / "data").string() + " " +
                      options);
}

inline int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

inline std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The first active node named `name`, depth first.
inline const nlohmann::json* FindNamed(const nlohmann::json& nodes, const std::string& name) {
    for (const auto& n : nodes) {
        if (n["name"] == name && n.value("active", true)) return &n;
        if (n.contains("children"))
            if (const auto* found = FindNamed(n["children"], name)) return found;
    }
    return nullptr;
}

// A copy of the built resources whose tables can be changed: the art is linked, the tables copied.
inline std::filesystem::path CopyOfResources(const std::string& name) {
    namespace fs = std::filesystem;
    const fs::path dir = TempDir(name);
    for (const auto& e : fs::directory_iterator(WARDROBE_BUILT_RES))
        if (e.path().filename() != "Table") fs::create_directory_symlink(e.path(), dir / e.path().filename());
    fs::copy(fs::path(WARDROBE_BUILT_RES) / "Table", dir / "Table");
    return dir;
}

// Replaces the first `from` in a text file with `to`; false when `from` is not there.
inline bool ReplaceInFile(const std::filesystem::path& file, const std::string& from, const std::string& to) {
    std::string text = ReadAll(file);
    const auto pos = text.find(from);
    if (pos == std::string::npos) return false;
    text.replace(pos, from.size(), to);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    return true;
}

// Makes `sub` (a folder under a copy's linked art) a folder of its own holding links to what it
// held, so one file in it can be replaced without touching the built resources.
inline void OwnFolder(const std::filesystem::path& res, const std::filesystem::path& sub) {
    namespace fs = std::filesystem;
    fs::path at = res;
    for (const auto& part : sub) {
        at /= part;
        if (!fs::is_symlink(at)) continue;
        const fs::path target = fs::read_symlink(at);
        fs::remove(at);
        fs::create_directory(at);
        for (const auto& e : fs::directory_iterator(target)) {
            if (e.is_directory())
                fs::create_directory_symlink(e.path(), at / e.path().filename());
            else
                fs::create_symlink(e.path(), at / e.path().filename());
        }
    }
}
