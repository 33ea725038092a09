#pragma once
#include <string>

// Lays out the per-sprite image trees that the one-image-per-sprite loader and the authoring-tree
// loader read, from the pipeline's sprite images, by the category folders of the tables.
int BuildLoaderTrees(const std::string& resDir);
