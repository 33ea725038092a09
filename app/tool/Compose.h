#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/Texture.h"

namespace engine {
class Engine;
}

// Draws characters from dress item ids with the game's layering rules: one picture per layer value
// in ascending layer order, hair tinted with the hair colour and lit by its light overlay, hand items
// covered by their body-coloured line overlay.
class CharacterComposer {
public:
    // Loads the tables of a built resources folder; Ok() tells whether that worked.
    explicit CharacterComposer(const std::string& resDir);
    ~CharacterComposer();
    bool Ok() const { return ok_; }
    const std::string& Error() const { return error_; }

    // The character on the shared 720 x 1280 canvas, drawn at width x height pixels over
    // `background` (transparent when its alpha is 0). Problems (unknown ids, missing pictures) go to
    // `problems`.
    engine::ImageRGBA Render(const std::vector<int>& ids, const std::string& hairColor, int width, int height,
                             engine::Color background, std::vector<std::string>& problems);

private:
    std::unique_ptr<engine::Engine> engine_;
    bool ok_ = false;
    std::string error_;
};

int ComposeCommand(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                   const std::string& resDir);
// Builds the book pictures: every suit of the book table on the default body, packed into the atlas
// "Atlas/Sources/Suit/book". Skips the work when the table and the dress art are unchanged.
int BookPicturesCommand(const std::string& resDir);
