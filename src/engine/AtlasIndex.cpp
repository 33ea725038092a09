/*
 * Turns atlas index JSON into checked sprite records and writes them back as text. Parse reads the
 * page list first, then hands each sprite to ParseSprite, which uses the field readers and checks
 * the geometry. Problems found on the way end in Fail, which throws, so a caller never gets a
 * half-filled index. ToJson leaves out optional values that equal the reader's defaults.
 */
#include "engine/AtlasIndex.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace engine {
namespace {

using nlohmann::json;

[[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("atlas index: " + what);
}

// A missing optional field gives the fallback, but a field that is present with the wrong type is
// an error even when it is optional.
int IntField(const json& obj, const char* key, const std::string& sprite, bool required, int fallback = 0) {
    auto it = obj.find(key);
    if (it == obj.end()) {
        if (required) Fail("sprite '" + sprite + "' lacks \"" + key + "\"");
        return fallback;
    }
    if (!it->is_number_integer()) Fail("sprite '" + sprite + "': \"" + key + "\" is not an integer");
    const auto v = it->get<long long>();
    // Checked while still a long long, so 3000000000 is refused instead of being narrowed to some
    // other int.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        Fail("sprite '" + sprite + "': \"" + key + "\" is out of range");
    return static_cast<int>(v);
}

float FloatField(const json& obj, const char* key, const std::string& sprite, float fallback) {
    auto it = obj.find(key);
    if (it == obj.end()) return fallback;
    // Integers pass too, so a pivot written as plain 0 or 1 is accepted.
    if (!it->is_number()) Fail("sprite '" + sprite + "': \"" + key + "\" is not a number");
    const double v = it->get<double>();
    if (!std::isfinite(v)) Fail("sprite '" + sprite + "': \"" + key + "\" is not finite");
    // Past the float range less half a step above its largest value, a pivot would become infinite.
    if (std::fabs(v) >= 0x1.ffffffp127) Fail("sprite '" + sprite + "': \"" + key + "\" is out of range");
    return static_cast<float>(v);
}

// The shortest decimal that reads back as the same float, so that 0.3 is written as 0.3 and not
// as 0.30000001192092896, and nothing the reader took in moves on the way out. The reader goes
// through double, so each candidate is checked that way; the float's exact value is the last resort.
double Shortest(float v) {
    // Tries the fewest digits first: for the float nearest 0.3, one digit gives "0.3", which
    // converts back to the same float, so the loop stops at once. Nine significant digits are
    // enough to tell any two floats apart.
    for (int digits = 1; digits <= 9; ++digits) {
        char text[48];
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(v));
        const double d = std::strtod(text, nullptr);
        if (static_cast<float>(d) == v) return d;
    }
    return static_cast<double>(v);
}

// File names come from the outside: a stray byte must not stop the index from being written.
std::string Dump(const json& j) {
    return j.dump(-1, ' ', false, json::error_handler_t::replace);
}

AtlasSpriteInfo ParseSprite(const std::string& name, const json& obj, size_t pageCount) {
    if (!obj.is_object()) Fail("sprite '" + name + "' is not an object");
    AtlasSpriteInfo s;
    s.name = name;
    s.page = IntField(obj, "page", name, true);
    s.x = IntField(obj, "x", name, true);
    s.y = IntField(obj, "y", name, true);
    s.w = IntField(obj, "w", name, true);
    s.h = IntField(obj, "h", name, true);
    // The canvas defaults to the trimmed size, so w and h must be read before this. A 40 by 30
    // sprite without ow and oh counts as untrimmed on a 40 by 30 canvas.
    s.ow = IntField(obj, "ow", name, false, s.w);
    s.oh = IntField(obj, "oh", name, false, s.h);
    s.ox = IntField(obj, "ox", name, false, 0);
    s.oy = IntField(obj, "oy", name, false, 0);
    s.px = FloatField(obj, "px", name, 0.5f);
    s.py = FloatField(obj, "py", name, 0.5f);
    if (auto it = obj.find("border"); it != obj.end()) {
        if (!it->is_array() || it->size() != 4) Fail("sprite '" + name + "': \"border\" is not 4 integers");
        for (size_t i = 0; i < 4; ++i) {
            const json& v = (*it)[i];
            // The upper limit of 1048576 also keeps the cast to int below from losing anything.
            if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > 1 << 20)
                Fail("sprite '" + name + "': \"border\" is not 4 non-negative integers");
            s.border[i] = static_cast<int>(v.get<long long>());
        }
    }
    if (auto it = obj.find("opaque"); it != obj.end()) {
        if (!it->is_boolean()) Fail("sprite '" + name + "': \"opaque\" is not true or false");
        s.opaque = it->get<bool>();
    }
    // The negative test comes first, because a negative page cast to size_t would turn into a huge
    // number.
    if (s.page < 0 || static_cast<size_t>(s.page) >= pageCount)
        Fail("sprite '" + name + "' names page " + std::to_string(s.page) + " of " +
             std::to_string(pageCount));
    if (s.x < 0 || s.y < 0 || s.w <= 0 || s.h <= 0)
        Fail("sprite '" + name + "' has an empty or negative rect");
    // With ow 100 and w 80, ox may run from 0 to 20; 21 would push the picture past the canvas
    // edge.
    if (s.ox < 0 || s.oy < 0 || s.ox > s.ow - s.w || s.oy > s.oh - s.h)
        Fail("sprite '" + name + "': trimmed rect does not fit its original size");
    return s;
}

}  // namespace

AtlasIndex AtlasIndex::Parse(std::string_view text) {
    // With exceptions turned off, bad text yields a discarded value, so syntax errors are reported
    // through Fail like the others.
    json root = json::parse(text, nullptr, false);
    if (root.is_discarded()) Fail("not valid JSON");
    if (!root.is_object()) Fail("top level is not an object");

    AtlasIndex index;
    auto pages = root.find("pages");
    if (pages == root.end() || !pages->is_array()) Fail("\"pages\" is missing or not an array");
    // The page list must be complete before any sprite is parsed, since each sprite's page number
    // is checked against its length.
    for (const json& p : *pages) {
        if (!p.is_string() || p.get<std::string>().empty()) Fail("a page name is not a non-empty string");
        index.pages.push_back(p.get<std::string>());
    }
    auto sprites = root.find("sprites");
    if (sprites == root.end() || !sprites->is_object()) Fail("\"sprites\" is missing or not an object");
    for (auto it = sprites->begin(); it != sprites->end(); ++it)
        index.sprites.emplace(it.key(), ParseSprite(it.key(), it.value(), index.pages.size()));
    return index;
}

std::string AtlasIndex::ToJson() const {
    std::string out = "{\"pages\":" + Dump(json(pages)) + ",\n\"sprites\":{";
    bool first = true;
    // The map key is what gets written, not s.name. Parse sets both to the same text; code that
    // fills the map itself must keep them equal, or the index read back will differ.
    for (const auto& [name, s] : sprites) {
        // Field order follows the reading order of a rect (page, where, what size, from where).
        nlohmann::ordered_json o;
        o["page"] = s.page;
        o["x"] = s.x;
        o["y"] = s.y;
        o["w"] = s.w;
        o["h"] = s.h;
        o["ow"] = s.ow;
        o["oh"] = s.oh;
        o["ox"] = s.ox;
        o["oy"] = s.oy;
        o["px"] = Shortest(s.px);
        o["py"] = Shortest(s.py);
        // A missing border reads back as all zeros and a missing opaque as false, so leaving them
        // out loses nothing.
        if (s.HasBorder()) o["border"] = s.border;
        if (s.opaque) o["opaque"] = true;
        // The comma goes before each sprite but the first, so none trails after the last and an
        // empty map still gives valid JSON.
        out += first ? "\n" : ",\n";
        first = false;
        // Only the name can hold stray bytes, so it alone goes through Dump; the sprite object
        // holds just numbers and a flag.
        out += Dump(json(name)) + ":" + o.dump();
    }
    out += "}}\n";
    return out;
}

const AtlasSpriteInfo* AtlasIndex::Find(std::string_view name) const {
    // The map compares std::string keys, so the view is copied into one for the lookup.
    auto it = sprites.find(std::string(name));
    // The pointer refers to the map's own entry and lasts until that entry is removed or the index
    // is destroyed.
    return it == sprites.end() ? nullptr : &it->second;
}

std::string AtlasIndex::PartFile(std::string_view atlasPath, std::string_view sprite) {
    // Only joins text: it does not check that the sprite is in the index or that the file exists.
    return std::string(atlasPath) + "_parts/" + std::string(sprite) + ".pxz";
}

}  // namespace engine
