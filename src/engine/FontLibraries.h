#pragma once
// FreeType, HarfBuzz and fontconfig on the desktop are loaded when the first text is laid out
// (LoadFontLibraries), not when the game starts: with their own libraries (GLib, Graphite, PCRE,
// Brotli, Expat) they are nine that the dynamic loader would otherwise map and relocate before the
// first frame, which shows no text. Each function the text rasteriser calls is a pointer here of
// the same name, which its calls inside namespace engine find before the library's own
// declaration. The browser build links the libraries in and calls them directly.
//
// Only the text rasteriser (FontSystem.cpp) includes this.
#ifdef WARDROBE_FONTS_LOADED_LATER
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include <hb-ft.h>
#include <hb.h>

#include <string>

// Every function of the three libraries that the rasteriser calls.
// clang-format off
#define WARDROBE_FONT_FUNCTIONS(X) \
    X(FT_Done_Face) X(FT_Done_FreeType) X(FT_Get_Char_Index) X(FT_Init_FreeType) \
    X(FT_Load_Glyph) X(FT_MulFix) X(FT_New_Face) X(FT_New_Memory_Face) X(FT_Outline_Embolden) \
    X(FT_Render_Glyph) X(FT_Set_Pixel_Sizes) \
    X(FcCharSetAddChar) X(FcCharSetCreate) X(FcCharSetDestroy) X(FcCharSetHasChar) \
    X(FcConfigAppFontAddFile) X(FcConfigCreate) X(FcConfigDestroy) X(FcConfigReference) \
    X(FcConfigSubstitute) X(FcDefaultSubstitute) X(FcFontSetDestroy) X(FcFontSort) X(FcInit) \
    X(FcPatternAddCharSet) X(FcPatternAddInteger) X(FcPatternAddString) X(FcPatternCreate) \
    X(FcPatternDestroy) X(FcPatternGetBool) X(FcPatternGetCharSet) X(FcPatternGetInteger) \
    X(FcPatternGetString) \
    X(hb_buffer_add_utf32) X(hb_buffer_clear_contents) X(hb_buffer_create) X(hb_buffer_destroy) \
    X(hb_buffer_get_glyph_infos) X(hb_buffer_get_glyph_positions) \
    X(hb_buffer_guess_segment_properties) X(hb_buffer_set_language) X(hb_font_destroy) \
    X(hb_ft_font_create_referenced) X(hb_ft_font_set_load_flags) X(hb_language_from_string) \
    X(hb_shape)
// clang-format on

namespace engine {

#define WARDROBE_FONT_POINTER(name) inline decltype(&::name) name = nullptr;
WARDROBE_FONT_FUNCTIONS(WARDROBE_FONT_POINTER)
#undef WARDROBE_FONT_POINTER

// Loads the libraries once and fills the pointers; false with the reason in `error` (every call
// after a failure too) when a library or one of its functions is missing. Main thread only.
bool LoadFontLibraries(std::string& error);

}  // namespace engine
#endif
