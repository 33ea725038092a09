#include "engine/Resources.h"

#include <SDL.h>

#if defined(__unix__) || defined(__APPLE__) || defined(__EMSCRIPTEN__)
#include <sys/stat.h>
#define WARDROBE_STDIO_STAT 1
#endif

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace engine::Resources {
namespace {
std::string& RootRef() {
    static std::string root = "res";
    return root;
}

std::mutex sourceMutex;
std::shared_ptr<const Source>& SourceRef() {
    static std::shared_ptr<const Source> source = std::make_shared<FileSource>();
    return source;
}
std::shared_ptr<const Source> CurrentSource() {
    std::lock_guard<std::mutex> lock(sourceMutex);
    return SourceRef();
}

// fopen succeeds on a folder on Linux, and reading it then fails: a folder named like a resource
// ("Table" beside "Table.json") must not be taken for the file.
bool IsPlainFile(SDL_RWops* rw) {
#if defined(WARDROBE_STDIO_STAT) && defined(HAVE_STDIO_H)
    if (rw->type == SDL_RWOPS_STDFILE) {
        struct stat st;
        return ::fstat(fileno(rw->hidden.stdio.fp), &st) == 0 && S_ISREG(st.st_mode);
    }
#endif
    return true;
}

SDL_RWops* OpenPlain(const Source& source, const std::string& fullPath) {
    SDL_RWops* rw = source.Open(fullPath);
    if (rw && !IsPlainFile(rw)) {
        SDL_RWclose(rw);
        return nullptr;
    }
    return rw;
}

bool Climbs(std::string_view path) {
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (path.substr(start, end - start) == "..") return true;
        start = end + 1;
    }
    return false;
}
}  // namespace

SDL_RWops* FileSource::Open(const std::string& fullPath) const {
    // "e": close-on-exec, so that a program the game starts (the share handler) gets none of it.
    return SDL_RWFromFile(fullPath.c_str(), "rbe");
}

void MemorySource::Add(std::string fullPath, std::string bytes) {
    files_[std::move(fullPath)] = std::make_shared<const std::string>(std::move(bytes));
}

SDL_RWops* MemorySource::Open(const std::string& fullPath) const {
    auto it = files_.find(fullPath);
    if (it == files_.end()) return nullptr;
    const std::string& bytes = *it->second;
    return SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
}

void SetRoot(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    RootRef() = std::move(root);
}
const std::string& Root() {
    return RootRef();
}

void SetSource(std::shared_ptr<const Source> source) {
    std::lock_guard<std::mutex> lock(sourceMutex);
    SourceRef() = source ? std::move(source) : std::make_shared<FileSource>();
}

std::optional<std::string> Find(std::string_view path) {
    // Resource paths are relative to the root; "..", absolute paths and empty names never
    // address anything, so a name taken from data cannot reach outside the resources folder.
    if (path.empty() || path.front() == '/' || Climbs(path)) return std::nullopt;
    static const char* const kExtensions[] = {"", ".json", ".txt", ".png", ".ogg", ".wav"};
    const auto source = CurrentSource();
    for (const char* ext : kExtensions) {
        std::string full = RootRef() + "/" + std::string(path) + ext;
        if (SDL_RWops* rw = OpenPlain(*source, full)) {
            SDL_RWclose(rw);
            return full;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ReadFile(const std::string& fullPath) {
    const auto source = CurrentSource();
    SDL_RWops* rw = OpenPlain(*source, fullPath);
    if (!rw) return std::nullopt;
    // The size is a hint only: an Android asset or a pipe may not know it, and a file may grow.
    const Sint64 size = SDL_RWsize(rw);
    std::string bytes(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    size_t used = 0;
    for (;;) {
        if (used < bytes.size()) {
            const size_t n = SDL_RWread(rw, bytes.data() + used, 1, bytes.size() - used);
            if (n == 0) break;
            used += n;
            continue;
        }
        char more[4096];
        const size_t n = SDL_RWread(rw, more, 1, sizeof more);
        if (n == 0) break;
        bytes.resize(used);
        bytes.append(more, n);
        used += n;
        bytes.resize(std::max(bytes.size(), used + used / 2));
    }
    SDL_RWclose(rw);
    // SDL reports a read error as an early end: fewer bytes than the stream said it holds is a
    // failed read, not a shorter file.
    if (size > 0 && used < static_cast<size_t>(size)) return std::nullopt;
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> LoadText(std::string_view path) {
    auto full = Find(path);
    if (!full) return std::nullopt;
    return ReadFile(*full);
}

namespace {
std::function<bool(std::string_view)>& ArrivingAnswer() {
    static std::function<bool(std::string_view)> answer;
    return answer;
}
}  // namespace

void SetArrivingForTests(std::function<bool(std::string_view)> answer) {
    ArrivingAnswer() = std::move(answer);
}

bool Arriving(std::string_view screen) {
    if (const auto& answer = ArrivingAnswer()) return answer(screen);
#ifdef __EMSCRIPTEN__
    const std::string name(screen);
    return EM_ASM_INT(
               { return Module.wardrobeArriving ? (Module.wardrobeArriving(UTF8ToString($0)) ? 1 : 0) : 0; },
               name.c_str()) != 0;
#else
    (void)screen;
    return false;
#endif
}

}  // namespace engine::Resources
