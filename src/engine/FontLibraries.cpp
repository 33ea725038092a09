#include "engine/FontLibraries.h"

#ifdef WARDROBE_FONTS_LOADED_LATER
#include <dlfcn.h>

#include <array>

namespace engine {

bool LoadFontLibraries(std::string& error) {
    static int state = 0;  // 0 not tried, 1 loaded, -1 failed
    static std::string failure;
    if (state == 0) {
        state = -1;
        // By their run-time names, as the linker would have recorded them. HarfBuzz brings FreeType
        // in as its own dependency; asking for it by name as well costs nothing.
        std::array<void*, 3> libraries{};
        const char* names[] = {"libfreetype.so.6", "libharfbuzz.so.0", "libfontconfig.so.1"};
        for (size_t i = 0; i < libraries.size(); ++i) {
            libraries[i] = dlopen(names[i], RTLD_NOW | RTLD_LOCAL);
            if (!libraries[i]) {
                const char* why = dlerror();
                failure =
                    std::string("cannot load ") + names[i] + (why ? std::string(": ") + why : std::string());
                break;
            }
        }
        const auto find = [&](const char* name) -> void* {
            for (void* library : libraries)
                if (void* f = library ? dlsym(library, name) : nullptr) return f;
            if (failure.empty()) failure = std::string("no function ") + name + " in the font libraries";
            return nullptr;
        };
        if (failure.empty()) {
#define WARDROBE_FONT_FIND(name) name = reinterpret_cast<decltype(name)>(find(#name));
            WARDROBE_FONT_FUNCTIONS(WARDROBE_FONT_FIND)
#undef WARDROBE_FONT_FIND
        }
        if (failure.empty()) state = 1;
    }
    error = failure;
    return state == 1;
}

}  // namespace engine
#endif
