/*
 * Both lookups throw where a plain one would return null, so callers use the result untested;
 * RoomTemplate fetches through RoomLoader and fails for either cause.
 */
#include "room/RoomAssets.h"

#include <stdexcept>
#include <string>

#include "assets/LoaderManager.h"

ILoader& RoomLoader() {
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader)
        throw std::runtime_error("no loader installed: the room cannot fetch its pictures and templates");
    return *loader;
}

TemplatePtr RoomTemplate(const char* path) {
    TemplatePtr t = RoomLoader().LoadTemplate(path);
    if (!t) throw std::runtime_error(std::string("no template at \"") + path + "\"");
    return t;
}
