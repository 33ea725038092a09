#pragma once
// The draw list: every visible graphic in drawing order (canvases by sort order, then the tree in
// depth-first order), with the opacity, clipping and input blocking of the groups above it. The
// renderer draws it front to back; the event system hit-tests it back to front.
#include <vector>

#include "engine/Graphic.h"

namespace engine {

class Node;
class Renderer;

void CollectDrawEntries(Node& root, std::vector<DrawEntry>& out);
void DrawEntries(const std::vector<DrawEntry>& entries, Renderer& renderer, Color clear);
void DrawScene(Node& root, Renderer& renderer, Color clear);

}  // namespace engine
