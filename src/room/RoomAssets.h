#pragma once
// What the room fetches through the active loader: it cannot be built without a loader or without
// one of its templates, so both are errors that abandon the step that needed them.
#include "assets/ILoader.h"

// The active loader; throws when none is installed.
ILoader& RoomLoader();
// The template at `path`; throws when the loader has none.
TemplatePtr RoomTemplate(const char* path);
