#pragma once
// Resource paths without extension ("Table/global", "Panel/StartPanel") map to files under the
// built resources folder. The extension is found by trying the kinds a resource may have.
//
// Every read goes through SDL's file streams (SDL_RWops): on Android, SDL_RWFromFile on a relative
// path reaches the files packed inside the application package, where no file system path
// exists. Tests and tools may put a source of their own in front, such as files held in memory.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct SDL_RWops;

namespace engine::Resources {

// Where resource files come from.
class Source {
public:
    virtual ~Source() = default;
    // A stream over the file at `fullPath` (root + "/" + resource path + extension), or null when
    // there is no such file. The caller closes it.
    virtual SDL_RWops* Open(const std::string& fullPath) const = 0;
};

// SDL_RWFromFile: the desktop's files, or the package's assets on Android.
class FileSource : public Source {
public:
    SDL_RWops* Open(const std::string& fullPath) const override;
};

// Files held in memory by their full path, read through SDL_RWFromConstMem.
class MemorySource : public Source {
public:
    void Add(std::string fullPath, std::string bytes);
    SDL_RWops* Open(const std::string& fullPath) const override;

private:
    // Shared so a stream opened before a file is replaced keeps reading the bytes it was given.
    std::map<std::string, std::shared_ptr<const std::string>, std::less<>> files_;
};

void SetRoot(std::string root);
const std::string& Root();
// Replaces where files are read from; null goes back to FileSource.
void SetSource(std::shared_ptr<const Source> source);

// Full file path of a resource if a file exists for it (tries the path as given, then with
// ".json", ".txt", ".png", ".ogg", ".wav"). Paths that are empty, absolute or climb with ".."
// address nothing.
std::optional<std::string> Find(std::string_view path);
// Whole text of a text resource, or nothing when there is no such resource.
std::optional<std::string> LoadText(std::string_view path);
// Reads a file by its full path (used by tools and by the resource loaders); nothing when it is
// missing, unreadable or not a plain file.
std::optional<std::string> ReadFile(const std::string& fullPath);

// Whether the art the screen `screen` (a panel's class name, or DressRole for the dress screen's
// worn pictures) needs is still on its way: in a browser the page fetches it after the game has
// started. Always false elsewhere.
bool Arriving(std::string_view screen);
// Tests stand in for the page: Arriving gives what `answer` says (an empty one: the platform's).
void SetArrivingForTests(std::function<bool(std::string_view)> answer);

}  // namespace engine::Resources
