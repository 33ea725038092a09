#pragma once
#include <string>
#include <vector>

// Draws a character from dress item ids with the game's layering rules: one picture per layer value
// in ascending layer order, hair tinted with the hair colour and lit by its light overlay, hand items
// covered by their body-coloured line overlay. Writes a PNG.
int ComposeCharacter(const std::vector<int>& ids, const std::string& hairColor, const std::string& out,
                     const std::string& resDir);
