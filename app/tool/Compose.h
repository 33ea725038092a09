#pragma once
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace engine {
class Engine;
class Node;
}  // namespace engine
class DressRole;
class ToolHost;

// A character drawn by the game's own composer (DressRole, the cells and the selection rules) in a
// headless engine, so what the tools show is what the game draws.
class CharacterComposer {
public:
    // Loads the tables of a built resources folder; Ok() tells whether that worked.
    explicit CharacterComposer(const std::string& resDir);
    ~CharacterComposer();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    // A new character: an empty registry with one cell per dress row and a fresh composer.
    void NewCharacter();
    // What the dress screen does when it opens for a new character: the take-off cells of every
    // category but the body's, then the default body, each a click.
    void OpenWithDefaultBody();
    // Puts items on as loading a saved character does. Unknown ids go to `problems`.
    void PutOn(const std::vector<int>& ids, std::vector<std::string>& problems);
    // One click during a frame's updates, then frames until its deferred steps are done. 0 is
    // delete-all (the body stays).
    void Click(int id);
    void Frames(int count);
    DressRole& Role();

    // Worn item ids in drawing order, and the take-off cells showing "dressItemSelect".
    std::vector<int> Worn();
    std::vector<int> HighlightedTakeOffs();

    // The character on the shared 720 x 1280 canvas, drawn at width x height pixels over
    // `background` (transparent when its alpha is 0).
    engine::ImageRGBA Capture(int width, int height, engine::Color background);

    // The character of `ids` (put on as loading does) with hair colour `hairColor` ("" for the
    // default).
    // `colors`: item id -> colour text, given to the worn items as a player's picks would be.
    engine::ImageRGBA Render(const std::vector<int>& ids, const std::string& hairColor, int width, int height,
                             engine::Color background, std::vector<std::string>& problems,
                             const std::map<int, std::string>& colors = {});

    engine::Engine& Engine() { return *engine_; }

private:
    std::unique_ptr<engine::Engine> engine_;
    engine::Node* canvas_ = nullptr;
    engine::Node* role_ = nullptr;
    ToolHost* host_ = nullptr;
    bool ok_ = false;
    std::string error_;
};

int ComposeCommand(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                   const std::string& resDir);
// Applies a sequence of cell clicks to a new character with the default body and prints what it
// wears and which take-off cells are lit, as one JSON object; --png also writes the picture.
int OutfitCommand(const std::string& clicks, const std::string& png, const std::string& resDir);
// A contact sheet of characters: each argument is a comma-separated id list, "book" adds every
// suit of the book (on a new character, as the book puts it on), "bodies:IDS" every body wearing
// the outfit IDS.
int LineupCommand(std::vector<std::string> lists, const std::string& out, const std::string& resDir);
// Builds the book pictures: every suit of the book table put on a new character by the composer,
// packed into the atlas "Atlas/Sources/Suit/book". Skips the work when the table and the dress art
// are unchanged.
int BookPicturesCommand(const std::string& resDir);
