// The art pipeline: source art in, packed atlases out. In this file, in order:
//   - Sources: the sprites and atlases found under the source folder, their meta files, thumbnail
//     rules and keys (Scan).
//   - Rendering: each sprite drawn and trimmed, thumbnails made from it, kept in a SpriteStore.
//   - Atlases: pages packed and written only when their digest changed (BuildAtlas).
//   - State: what the last run wrote, so unchanged atlases are skipped and stale outputs removed.
//   - RunArtPipeline, which runs the steps above.
#include "artpipe/ArtPipeline.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "artpipe/ContentHash.h"
#include "artpipe/Image.h"
#include "artpipe/PngCodec.h"
#include "artpipe/RectPacker.h"
#include "artpipe/SpriteCache.h"
#include "artpipe/SvgRenderer.h"
#include "artpipe/TintSplit.h"
#include "engine/AtlasIndex.h"
#include "engine/PixelPage.h"
#include "engine/UsableCores.h"

namespace artpipe {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Turns a folder tree of SVG files into packed atlas pages, an index per atlas and single sprite
// pictures, redoing what changed inputs call for. Scan gives each sprite a key hashed from what
// shapes its picture, and each atlas a key hashed from its sprites. Atlases whose key matches the
// saved state and whose outputs exist are skipped. For the rest, sprites are rendered in parallel
// into a SpriteStore, drawn ones before thumbnails, and the atlases are then built one at a time.
// New builds replace their entries in the state, which is saved before the caches are pruned.
constexpr const char* kSvgExt = ".svg";
constexpr const char* kMetaExt = ".meta.json";
constexpr const char* kThumbRule = "thumbs.json";
constexpr const char* kPartsRule = "parts.json";
// The largest side a trimmed picture may have, since kPadding is added on both sides of it before
// packing. It also limits the size a thumbnail rule may ask for.
constexpr int kMaxTrimmed = kMaxPageSide - 2 * kPadding;

// The cache only saves time: a run whose cache folder cannot be written to still builds the art,
// and says once that nothing was kept.
std::atomic<bool> cacheWriteFailed{false};

// Runs a store call and turns a std::exception from it into the flag, which RunArtPipeline reads
// once the atlases are built. The flag is atomic because worker threads store sprites and encoded
// files at the same time.
template <class F>
void KeepInCache(F&& store) {
    try {
        store();
    } catch (const std::exception&) {
        cacheWriteFailed = true;
    }
}

// One picture to be packed: a drawn SVG, a layer split from one, or a thumbnail. Scan fills it in
// and the later steps only read it, from several threads and through plain pointers, so the sprite
// lists must not grow or be reordered after Scan.
struct SpriteSource {
    std::string name;
    std::string label;  // the file to name in messages
    // Shared, so the layers and thumbnails made from one SVG do not each copy its text.
    std::shared_ptr<const std::string> svg;
    double scale = 1.0;
    bool trim = true;
    // Left, top, right and bottom, in pixels of the scaled picture once ApplyMeta is done. A
    // border that is not all zero turns trimming off.
    std::array<int, 4> border{};
    float px = 0.5f, py = 0.5f;
    std::string key;  // render cache key
    // Sprites with the same group share pages of their own (the sprites a screen shows first, so
    // that screen decodes only those); the rest pack together, on the atlas's first pages.
    std::string pageGroup;
    // Recolourable art: the marked colours of the main fill, and which picture of it this is.
    std::vector<uint32_t> tintColours;
    // Tint and Over enter the render keys by their number. Swapping them without a new tool
    // version would make the cached picture of one layer answer for the other.
    enum class Layer { Own, Tint, Over } layer = Layer::Own;

    // Thumbnails only: the source sprite whose content is fitted into thumbW x thumbH.
    bool thumb = false;
    // The render key of the source sprite. RenderQueued finds the source by it, and ThumbKey
    // hashes it, so a changed source gives its thumbnail a new key too.
    std::string sourceKey;
    int thumbW = 0, thumbH = 0, thumbPad = 0;
    // Multiplied into the thumbnail's colours (hair is drawn white for the game to tint).
    uint32_t thumbTint = 0xFFFFFF;
    // Drawn untinted over the tinted picture, placed the same way: the sprite's own overlay (a
    // hair's light, which carries its outline), as the game draws it.
    std::shared_ptr<const std::string> overlaySvg;
    std::string overlayKey;
    // Multiplied into the overlay's colours (a hand line takes a skin colour in the game).
    uint32_t overlayTint = 0xFFFFFF;
};

// One source folder and the sprites packed from it. A sprite that cannot be read is left out of
// `sprites` and noted in `errors`, and an atlas with errors is not built, so an incomplete list
// never replaces a good atlas.
struct AtlasSource {
    std::string path;
    std::vector<SpriteSource> sprites;  // sorted by name once scanning is done
    std::vector<std::string> errors;
    std::string key;
    bool parts = false;  // every sprite also as a page file of its own
};

// One atlas as the state file records it. LoadState reads it, and BuildDirtyAtlas makes a new one
// after a build that went through. The outputs are paths relative to the output folder; they
// include the index file, which has no entry in `digests`.
struct PreviousAtlas {
    std::string key;
    std::vector<std::string> outputs;
    // What each output was made from (output → digest and size): an output whose inputs are the
    // same as last time and whose file is still there is not encoded again.
    std::map<std::string, std::pair<std::string, uintmax_t>> digests;
};

// Returns no value when the file cannot be opened, which keeps a missing file apart from an empty
// one. Binary mode leaves the bytes as they are, as the hashes and the comparison in
// WriteIfChanged need.
std::optional<std::string> ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Leaves the file alone when it already holds these bytes, so unchanged outputs keep their time
// stamps and nothing downstream rebuilds.
bool WriteIfChanged(const fs::path& p, std::string_view bytes) {
    std::error_code ec;
    // Comparing sizes first avoids reading a file that cannot be equal.
    if (fs::is_regular_file(p, ec) && fs::file_size(p, ec) == bytes.size()) {
        if (auto old = ReadAll(p); old && *old == bytes) return false;
    }
    fs::create_directories(p.parent_path(), ec);
    // The bytes go to a file beside the target, which is then renamed over it, so a write that
    // fails here leaves the old file as it was. The inner block closes the stream before the
    // rename.
    fs::path tmp = p;
    tmp += ".tmp";
    {
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!f) throw std::runtime_error("cannot write " + tmp.string());
    }
    fs::rename(tmp, p, ec);
    if (ec) throw std::runtime_error("cannot write " + p.string() + ": " + ec.message());
    return true;
}

// Calls fn for each index below count and returns when all calls are done. Three items with eight
// jobs start three threads; a single item, or one job, runs on the caller's thread. An exception
// that leaves fn on a pool thread ends the program, so fn has to catch its own.
template <class F>
void ParallelFor(size_t count, int jobs, F&& fn) {
    const size_t threads = std::min<size_t>(count, static_cast<size_t>(std::max(jobs, 1)));
    if (threads <= 1) {
        for (size_t i = 0; i < count; ++i) fn(i);
        return;
    }
    std::atomic<size_t> next{0};
    std::vector<std::thread> pool;
    for (size_t t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The shared counter hands out each index once, so a thread that gets quick items
            // takes more of them and slow ones do not hold up a fixed share.
            for (size_t i = next++; i < count; i = next++) fn(i);
        });
    for (auto& th : pool) th.join();
}

bool EndsWith(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// Looks at each part of the path and not just the last, so a plain file inside a folder whose name
// starts with a dot counts as hidden too.
bool Hidden(const fs::path& rel) {
    for (const auto& part : rel)
        if (!part.empty() && part.string()[0] == '.') return true;
    return false;
}

// --- meta and rule files ------------------------------------------------------------------------

void ApplyMeta(SpriteSource& s, const std::string& text, std::vector<std::string>& warnings) {
    // With the false argument a syntax error gives a discarded value in place of an exception, so
    // both kinds of bad input end in the same message.
    json meta = json::parse(text, nullptr, false);
    if (meta.is_discarded() || !meta.is_object()) throw std::runtime_error("not a JSON object");
    // A bad value throws, and Scan records that as an error of the atlas; an unknown field is only
    // worth a warning.
    for (auto it = meta.begin(); it != meta.end(); ++it) {
        const std::string& k = it.key();
        const json& v = it.value();
        if (k == "border") {
            if (!v.is_array() || v.size() != 4) throw std::runtime_error("\"border\" must be [l, t, r, b]");
            for (size_t i = 0; i < 4; ++i) {
                if (!v[i].is_number() || v[i].get<double>() < 0 || v[i].get<double>() > kMaxPageSide)
                    throw std::runtime_error("\"border\" must hold four numbers from 0 to 2048");
                s.border[i] = static_cast<int>(std::lround(v[i].get<double>()));
            }
        } else if (k == "pivot") {
            if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number() ||
                !std::isfinite(v[0].get<double>()) || !std::isfinite(v[1].get<double>()))
                throw std::runtime_error("\"pivot\" must be [px, py]");
            s.px = v[0].get<float>();
            s.py = v[1].get<float>();
        } else if (k == "scale") {
            if (!v.is_number() || !(v.get<double>() > 0.0 && v.get<double>() <= 16.0))
                throw std::runtime_error("\"scale\" must be a number above 0 and at most 16");
            s.scale = v.get<double>();
        } else if (k == "page") {
            if (!v.is_string() || v.get<std::string>().empty())
                throw std::runtime_error("\"page\" must name a group of sprites");
            s.pageGroup = v.get<std::string>();
        } else {
            warnings.push_back(s.label + ": unknown meta field \"" + k + "\" ignored");
        }
    }
    // The border is written in the units of the unscaled drawing. It is scaled after the loop
    // because the scale may be read after the border: a border of 10 with a scale of 1.5 becomes
    // 15.
    if (s.scale != 1.0)
        for (int& b : s.border) b = static_cast<int>(std::lround(b * s.scale));
    // A sprite with a border keeps its full picture, because trimming would move the edges the
    // border is measured from. The test comes after scaling, so a border of 1 at scale 0.25 rounds
    // to 0 and the sprite is trimmed after all.
    s.trim = s.border == std::array<int, 4>{};
}

// A line-per-record table: the first and the last line hold no record, every other non-empty
// line holds one JSON object followed perhaps by a comma. A whole JSON array is read as well.
std::vector<json> ReadTableRows(const std::string& text, const std::string& label) {
    json whole = json::parse(text, nullptr, false);
    if (!whole.is_discarded() && whole.is_array()) return whole.get<std::vector<json>>();
    std::vector<std::string> lines;
    size_t start = 0;
    // The index runs one past the end so that the text after the last newline becomes a line as
    // well.
    for (size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    std::vector<json> rows;
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        std::string line = lines[i];
        // Takes off the comma between records and the carriage return of a Windows line end, so
        // that the rest parses as one JSON value.
        while (!line.empty() &&
               (line.back() == ',' || line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        json row = json::parse(line, nullptr, false);
        if (row.is_discarded() || !row.is_object())
            throw std::runtime_error(label + ": line " + std::to_string(i + 1) + " is not a JSON object");
        rows.push_back(std::move(row));
    }
    return rows;
}

// The checked form of a thumbnail rule. `from` is the folder of the atlas that holds the sources;
// w, h and padding are in pixels of the thumbnail. `names` is sorted and free of duplicates, since
// the list and the table may name the same sprite.
struct ThumbRule {
    std::string from;
    int w = 0, h = 0, padding = 0;
    uint32_t tint = 0xFFFFFF;
    std::string overlay;  // suffix of the sprite drawn over each thumbnail, when it exists
    uint32_t overlayTint = 0xFFFFFF;
    std::vector<std::string> names;
};

// Throws at the first thing wrong, with the file's name in the message, and Scan files that under
// the thumbnail atlas's errors. Names may come from "sprites", from rows of "table" or from both;
// with neither, the rule makes no thumbnails.
ThumbRule ReadThumbRule(const fs::path& file, const fs::path& srcRoot) {
    const std::string label = file.string();
    auto text = ReadAll(file);
    if (!text) throw std::runtime_error(label + ": cannot read");
    json rule = json::parse(*text, nullptr, false);
    if (rule.is_discarded() || !rule.is_object()) throw std::runtime_error(label + ": not a JSON object");
    ThumbRule r;
    auto from = rule.find("from");
    if (from == rule.end() || !from->is_string() || from->get<std::string>().empty())
        throw std::runtime_error(label + ": \"from\" must name the atlas the thumbnails are made from");
    r.from = from->get<std::string>();
    auto size = rule.find("size");
    if (size == rule.end() || !size->is_array() || size->size() != 2 || !(*size)[0].is_number_integer() ||
        !(*size)[1].is_number_integer())
        throw std::runtime_error(label + ": \"size\" must be [w, h] in pixels");
    r.w = (*size)[0].get<int>();
    r.h = (*size)[1].get<int>();
    if (r.w < 1 || r.h < 1 || r.w > kMaxTrimmed || r.h > kMaxTrimmed)
        throw std::runtime_error(label + ": \"size\" must be from 1 to " + std::to_string(kMaxTrimmed));
    if (auto pad = rule.find("padding"); pad != rule.end()) {
        // Padding is taken from both sides, so a size of 100 x 60 accepts 29 and refuses 30.
        // RenderThumb fits the source into what is left, which therefore has to be above zero.
        if (!pad->is_number_integer() || pad->get<int>() < 0 || 2 * pad->get<int>() >= std::min(r.w, r.h))
            throw std::runtime_error(label + ": \"padding\" must leave room inside \"size\"");
        r.padding = pad->get<int>();
    }
    for (const char* key : {"tint", "overlayTint"}) {
        auto tint = rule.find(key);
        if (tint == rule.end()) continue;
        // A value that is not a string becomes an empty one here and fails the length check, so it
        // gets the same message as a malformed colour. A missing tint keeps white, which changes
        // nothing.
        const std::string t = tint->is_string() ? tint->get<std::string>() : std::string();
        if (t.size() != 6 || t.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
            throw std::runtime_error(label + ": \"" + key + "\" must be six hexadecimal digits RRGGBB");
        (std::string_view(key) == "tint" ? r.tint : r.overlayTint) =
            static_cast<uint32_t>(std::stoul(t, nullptr, 16));
    }
    if (auto overlay = rule.find("overlay"); overlay != rule.end()) {
        if (!overlay->is_string() || overlay->get<std::string>().empty())
            throw std::runtime_error(
                label + ": \"overlay\" must be the suffix of the sprites drawn over the thumbnails");
        r.overlay = overlay->get<std::string>();
    }
    // Names are compared with SVG file names without their extension, so the number 12 and the
    // string "12" both stand for 12.svg.
    auto nameOf = [&](const json& v) -> std::string {
        if (v.is_number_integer()) return std::to_string(v.get<long long>());
        if (v.is_string() && !v.get<std::string>().empty()) return v.get<std::string>();
        throw std::runtime_error(label + ": a thumbnail name is neither a number nor a non-empty string");
    };
    if (auto list = rule.find("sprites"); list != rule.end()) {
        if (!list->is_array()) throw std::runtime_error(label + ": \"sprites\" must be a list of names");
        for (const json& v : *list) r.names.push_back(nameOf(v));
    }
    if (auto table = rule.find("table"); table != rule.end()) {
        if (!table->is_string()) throw std::runtime_error(label + ": \"table\" must be a path");
        const fs::path tablePath = srcRoot / table->get<std::string>();
        auto tableText = ReadAll(tablePath);
        if (!tableText) throw std::runtime_error(label + ": cannot read table " + tablePath.string());
        json where = rule.value("where", json::object());
        if (!where.is_object()) throw std::runtime_error(label + ": \"where\" must be an object");
        const std::string idField = rule.value("idField", std::string("ID"));
        for (const json& row : ReadTableRows(*tableText, tablePath.string())) {
            bool match = true;
            // A row counts when it has each field of "where" with an equal value. An empty or
            // missing "where" accepts all rows.
            for (auto it = where.begin(); it != where.end() && match; ++it) {
                auto f = row.find(it.key());
                match = f != row.end() && *f == it.value();
            }
            if (!match) continue;
            auto id = row.find(idField);
            if (id == row.end()) throw std::runtime_error(label + ": a table row lacks \"" + idField + "\"");
            r.names.push_back(nameOf(*id));
        }
    }
    std::sort(r.names.begin(), r.names.end());
    r.names.erase(std::unique(r.names.begin(), r.names.end()), r.names.end());
    return r;
}

// --- scanning -----------------------------------------------------------------------------------

std::string BaseKey(const SpriteSource& s) {
    // Hashes what decides the drawn pixels: the versions, the SVG text, the scale, whether it is
    // trimmed, and the layer. Name, pivot and page group are left out, so equal drawings in
    // different atlases share one key and one rendering. Anything new that changes the pixels has
    // to be added here, or old cached pictures will be used for it.
    ContentHash h;
    h.Add("sprite").Add(kToolVersion).Add(RendererVersion()).Add(*s.svg);
    // The scale is hashed as whole millionths, so 1.5 goes in as 1500000.
    h.Add(static_cast<uint64_t>(std::llround(s.scale * 1e6))).Add(static_cast<uint64_t>(s.trim));
    if (s.layer != SpriteSource::Layer::Own) h.Add("tint layer").Add(static_cast<uint64_t>(s.layer));
    return h.Hex();
}

std::string ThumbKey(const SpriteSource& s) {
    // The source's key stands for its SVG text, scale and trimming, so only what the rule adds is
    // hashed beside it. The overlay's colour counts only when there is an overlay: changing it
    // does not redraw thumbnails that have none.
    ContentHash h;
    h.Add("thumb").Add(kToolVersion).Add(RendererVersion()).Add(s.sourceKey);
    h.Add(static_cast<uint64_t>(s.thumbW)).Add(static_cast<uint64_t>(s.thumbH));
    h.Add(static_cast<uint64_t>(s.thumbPad)).Add(static_cast<uint64_t>(s.thumbTint));
    if (s.overlaySvg) h.Add("overlay").Add(*s.overlaySvg).Add(static_cast<uint64_t>(s.overlayTint));
    if (s.layer != SpriteSource::Layer::Own) h.Add("tint layer").Add(static_cast<uint64_t>(s.layer));
    return h.Hex();
}

std::string AtlasKey(const AtlasSource& a) {
    // Covers what the index holds as well as the pictures, so a moved pivot rebuilds the atlas
    // although no sprite is drawn again. The sprites must already be sorted by name; otherwise the
    // order in which the folder was listed would change the key.
    ContentHash h;
    h.Add("atlas").Add(kToolVersion).Add(kLayoutVersion).Add(a.path);
    if (a.parts) h.Add("parts");
    for (const SpriteSource& s : a.sprites) {
        h.Add(s.name).Add(s.key);
        for (int b : s.border) h.Add(static_cast<uint64_t>(b));
        // The pivot is hashed in ten-thousandths and shifted by 2^40, which keeps ordinary
        // negative pivots above zero as unsigned numbers: -0.25 goes in as 2^40 - 2500.
        h.Add(static_cast<uint64_t>(std::llround(s.px * 1e4) + (1ll << 40)));
        h.Add(static_cast<uint64_t>(std::llround(s.py * 1e4) + (1ll << 40)));
        if (!s.pageGroup.empty()) h.Add("page").Add(s.pageGroup);
    }
    return h.Hex();
}

// A binary search, so the list has to be sorted by name. The pointer refers into the list and is
// good until the list changes.
const SpriteSource* FindByName(const std::vector<SpriteSource>& sorted, const std::string& name) {
    auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                               [](const SpriteSource& s, const std::string& n) { return s.name < n; });
    return it != sorted.end() && it->name == name ? &*it : nullptr;
}

// Works in passes: the walk collects drawn sprites and notes the rule files, the sprites are
// sorted, thumbnails are made from them, and then these are merged and the atlas keys computed.
// Trouble with one SVG or rule becomes an error of its atlas, while a walk that breaks off is an
// error of the run.
std::map<std::string, AtlasSource> Scan(const fs::path& src, ArtPipelineResult& result) {
    std::map<std::string, AtlasSource> atlases;
    std::map<std::string, fs::path> rules;
    std::set<std::string> partsFolders;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(src, fs::directory_options::skip_permission_denied, ec);
         it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const fs::path rel = it->path().lexically_relative(src);
        if (Hidden(rel)) {
            // Skipping the entry alone would still let the walk go down into a hidden folder.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file()) continue;
        const std::string file = it->path().filename().string();
        const std::string folder = rel.parent_path().generic_string();
        if (file == kThumbRule) {
            // The source root is not an atlas, so a rule file lying directly in it has no effect.
            if (!folder.empty()) rules[folder] = it->path();
            continue;
        }
        if (file == kPartsRule) {
            if (!folder.empty()) partsFolders.insert(folder);
            continue;
        }
        // A meta file is read together with its SVG further down. Here it is only checked for
        // having one, so that a misspelt name does not go unnoticed.
        if (EndsWith(file, kMetaExt)) {
            const std::string stem = file.substr(0, file.size() - std::string_view(kMetaExt).size());
            if (!fs::exists(it->path().parent_path() / (stem + kSvgExt), ec))
                result.warnings.push_back(it->path().string() + ": no " + stem + kSvgExt +
                                          " beside it, ignored");
            continue;
        }
        if (!EndsWith(file, kSvgExt)) continue;
        if (folder.empty()) {
            result.warnings.push_back(it->path().string() + ": an SVG outside an atlas folder is ignored");
            continue;
        }
        // The atlas is entered before its SVG is read, so that a read error has a place to go even
        // when this is the folder's only sprite.
        AtlasSource& atlas = atlases[folder];
        atlas.path = folder;
        SpriteSource s;
        s.name = file.substr(0, file.size() - std::string_view(kSvgExt).size());
        s.label = it->path().string();
        auto svg = ReadAll(it->path());
        if (!svg) {
            atlas.errors.push_back(s.label + ": cannot read");
            continue;
        }
        s.svg = std::make_shared<const std::string>(std::move(*svg));
        const fs::path metaPath = it->path().parent_path() / (s.name + kMetaExt);
        if (fs::is_regular_file(metaPath, ec)) {
            try {
                auto meta = ReadAll(metaPath);
                if (!meta) throw std::runtime_error("cannot read");
                ApplyMeta(s, *meta, result.warnings);
            } catch (const std::exception& e) {
                atlas.errors.push_back(metaPath.string() + ": " + e.what());
                continue;
            }
        }
        if (s.name.empty()) {
            atlas.errors.push_back(s.label + ": a sprite needs a name");
            continue;
        }
        try {
            if (auto mark = ReadTintMark(*s.svg)) s.tintColours = std::move(*mark);
        } catch (const std::exception& e) {
            atlas.errors.push_back(s.label + ": " + e.what());
            continue;
        }
        s.key = BaseKey(s);
        // A recolourable SVG puts three sprites into the atlas: itself and its two layers under
        // suffixed names. The copies keep its border, pivot and page group, but need new keys
        // because the layer is part of the key.
        if (!s.tintColours.empty())
            for (auto layer : {SpriteSource::Layer::Tint, SpriteSource::Layer::Over}) {
                SpriteSource v = s;
                v.name += layer == SpriteSource::Layer::Tint ? kTintSuffix : kOverSuffix;
                v.layer = layer;
                v.key = BaseKey(v);
                atlas.sprites.push_back(std::move(v));
            }
        atlas.sprites.push_back(std::move(s));
    }
    // The code comes from the walk itself, either from opening the folder or from the last step of
    // the iterator.
    if (ec) result.errors.push_back(src.string() + ": " + ec.message());

    auto byName = [](const SpriteSource& a, const SpriteSource& b) { return a.name < b.name; };
    for (auto& [path, atlas] : atlases) std::sort(atlas.sprites.begin(), atlas.sprites.end(), byName);

    // Thumbnails refer to drawn sprites only, so every rule sees the same sources whatever order
    // the folders come in.
    std::map<std::string, std::vector<SpriteSource>> made;
    for (const auto& [folder, file] : rules) {
        // The folder may hold nothing but its rule, in which case the atlas is created here.
        // References and iterators into a std::map stay valid when entries are added, so the
        // lookups below are not disturbed.
        AtlasSource& atlas = atlases[folder];
        atlas.path = folder;
        try {
            const ThumbRule rule = ReadThumbRule(file, src);
            auto from = atlases.find(rule.from);
            if (rule.from == folder)
                throw std::runtime_error(file.string() + ": an atlas cannot thumb itself");
            for (const std::string& name : rule.names) {
                if (FindByName(atlas.sprites, name)) continue;  // drawn by hand
                const SpriteSource* source =
                    from != atlases.end() ? FindByName(from->second.sprites, name) : nullptr;
                if (source && source->thumb) source = nullptr;
                if (!source) {
                    result.warnings.push_back(file.string() + ": no sprite \"" + name + "\" in " + rule.from +
                                              " to make a thumbnail of");
                    continue;
                }
                SpriteSource t;
                t.name = name;
                t.label = source->label + " (thumbnail for " + folder + ")";
                t.svg = source->svg;
                // The source's bounds are measured in its scaled picture, so RenderThumb needs the
                // same scale to place the drawing.
                t.scale = source->scale;
                t.thumb = true;
                t.sourceKey = source->key;
                t.thumbW = rule.w;
                t.thumbH = rule.h;
                t.thumbPad = rule.padding;
                t.thumbTint = rule.tint;
                // The overlay's name is the sprite's name plus the suffix: with a suffix of
                // "_top", sprite 12 looks for 12_top in the source atlas. Without such a sprite
                // the thumbnail is made with no overlay.
                if (!rule.overlay.empty())
                    if (const SpriteSource* over = FindByName(from->second.sprites, name + rule.overlay);
                        over && !over->thumb)
                        t.overlaySvg = over->svg;
                t.overlayTint = rule.overlayTint;
                t.key = ThumbKey(t);
                // A recolourable item's thumbnail takes the colour too: its two pictures, framed
                // as its own thumbnail is.
                if (!source->tintColours.empty())
                    for (auto layer : {SpriteSource::Layer::Tint, SpriteSource::Layer::Over}) {
                        SpriteSource v = t;
                        v.name += layer == SpriteSource::Layer::Tint ? kTintSuffix : kOverSuffix;
                        if (FindByName(atlas.sprites, v.name)) continue;  // drawn by hand
                        v.tintColours = source->tintColours;
                        v.layer = layer;
                        // The overlay belongs to the thumbnail's own picture and not to its
                        // layers. It has to go before the key is computed, because ThumbKey hashes
                        // it.
                        v.overlaySvg.reset();
                        v.key = ThumbKey(v);
                        made[folder].push_back(std::move(v));
                    }
                made[folder].push_back(std::move(t));
            }
        } catch (const std::exception& e) {
            atlas.errors.push_back(e.what());
        }
    }
    for (auto& [folder, thumbs] : made) {
        auto& list = atlases[folder].sprites;
        for (auto& t : thumbs) list.push_back(std::move(t));
        // Brings back the name order that AtlasKey needs once the thumbnails stand among the drawn
        // sprites.
        std::sort(list.begin(), list.end(), byName);
    }
    // Uses find so that a parts rule in a folder without sprites does not create an empty atlas.
    for (const std::string& folder : partsFolders)
        if (auto it = atlases.find(folder); it != atlases.end()) it->second.parts = true;
    // Comes last because the key covers the final list of sprites, thumbnails included, and the
    // parts flag.
    for (auto& [path, atlas] : atlases) atlas.key = AtlasKey(atlas);
    return atlases;
}

// --- rendering ----------------------------------------------------------------------------------

RenderedSprite TrimmedFrom(Image full, bool trim) {
    // ow and oh keep the size before trimming, and trim says where the kept pixels sat, so the
    // full picture can be restored later. A 100 x 80 picture with content of 40 x 30 at (10, 5) is
    // kept as 40 x 30 pixels with that offset. When nothing is cut the image is moved, not copied.
    RenderedSprite r;
    r.ow = full.width;
    r.oh = full.height;
    r.trim = trim ? OpaqueBounds(full) : Rect{0, 0, full.width, full.height};
    r.pixels = (r.trim == Rect{0, 0, full.width, full.height}) ? std::move(full) : Crop(full, r.trim);
    return r;
}

// The way of drawing is passed in, so full-size sprites and placed thumbnails are split by the
// same code. SplitTint returns both layers and one is dropped; the other layer is a sprite with
// its own key and repeats the split.
Image LayerOf(const SpriteSource& s, const std::function<Image(std::string_view)>& render) {
    if (s.layer == SpriteSource::Layer::Own) return render(*s.svg);
    TintLayers layers = SplitTint(*s.svg, s.tintColours, render);
    return s.layer == SpriteSource::Layer::Tint ? std::move(layers.tint) : std::move(layers.over);
}

RenderedSprite RenderBase(const SpriteSource& s) {
    return TrimmedFrom(LayerOf(s, [&](std::string_view svg) { return RenderSvg(svg, s.scale); }), s.trim);
}

// Draws the SVG again at the thumbnail's size, which keeps it sharper than shrinking the source's
// pixels would. The source serves for its content bounds alone. For a tint or over layer it is
// still the whole sprite, so all three pictures of an item are framed alike.
RenderedSprite RenderThumb(const SpriteSource& t, const RenderedSprite& source) {
    const Rect c = source.trim;
    // A single transparent pixel means there is no content to frame. Without this test that pixel
    // would be fitted to the whole box.
    const bool empty = c.w == 1 && c.h == 1 && source.pixels.rgba[3] == 0;
    if (empty) return TrimmedFrom(Image(t.thumbW, t.thumbH), true);
    // The smaller ratio wins so that both sides fit. Content of 160 x 40 at (20, 30) in a 100 x
    // 100 box with padding 10 gives fit 0.5, offX = 10 - 10 = 0 and offY = 40 - 15 = 25, so it
    // covers x 10 to 90 and y 40 to 60.
    const double fit = std::min(static_cast<double>(t.thumbW - 2 * t.thumbPad) / c.w,
                                static_cast<double>(t.thumbH - 2 * t.thumbPad) / c.h);
    const double offX = (t.thumbW - c.w * fit) / 2.0 - c.x * fit;
    const double offY = (t.thumbH - c.h * fit) / 2.0 - c.y * fit;
    Image img = LayerOf(t, [&](std::string_view svg) {
        // The bounds were taken after the sprite's own scale, so that scale comes first and the
        // fit on top of it: a scale of 2 with a fit of 0.5 draws the SVG at 1.
        return RenderSvgPlaced(svg, t.thumbW, t.thumbH, t.scale * fit, offX, offY);
    });
    auto multiply = [](Image& picture, uint32_t tint) {
        if (tint == 0xFFFFFF) return;
        const uint32_t k[3] = {(tint >> 16) & 0xFF, (tint >> 8) & 0xFF, tint & 0xFF};
        // Multiplies the three colour bytes and leaves alpha alone. Adding 127 rounds to the
        // nearest value: 200 tinted by 127 gives 25400 / 255, about 99.6, and is stored as 100.
        for (size_t i = 0; i < picture.rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                picture.rgba[i + c] = static_cast<uint8_t>((picture.rgba[i + c] * k[c] + 127) / 255);
    };
    multiply(img, t.thumbTint);
    if (t.overlaySvg) {
        Image over = RenderSvgPlaced(*t.overlaySvg, t.thumbW, t.thumbH, t.scale * fit, offX, offY);
        multiply(over, t.overlayTint);
        for (size_t i = 0; i + 3 < img.rgba.size() && i + 3 < over.rgba.size(); i += 4) {
            // Lays the overlay over the picture where colours are not premultiplied, so each is
            // weighted by its alpha and the sum divided by the joint alpha. Black at alpha 51 over
            // an opaque 200 gives 0 * 0.2 + 200 * 0.8 = 160.
            const double as = over.rgba[i + 3] / 255.0, ad = img.rgba[i + 3] / 255.0;
            const double a = as + ad * (1 - as);
            // Both pixels are transparent; going on would divide by zero.
            if (a <= 0) continue;
            for (int c = 0; c < 3; ++c)
                img.rgba[i + c] = static_cast<uint8_t>(
                    std::lround((over.rgba[i + c] * as + img.rgba[i + c] * ad * (1 - as)) / a));
            img.rgba[i + 3] = static_cast<uint8_t>(std::lround(a * 255));
        }
    }
    return TrimmedFrom(std::move(img), true);
}

// The pictures used in this run, by render key, shared by the worker threads. The lock guards the
// map alone: each picture sits behind its own pointer and is neither changed nor removed once
// stored, so the pointers handed out last as long as the store.
class SpriteStore {
public:
    explicit SpriteStore(const SpriteCache& cache) : cache_(cache) {}

    const RenderedSprite* Find(const std::string& key) const {
        std::lock_guard lock(mutex_);
        auto it = sprites_.find(key);
        return it == sprites_.end() ? nullptr : it->second.get();
    }
    const RenderedSprite* Put(const std::string& key, RenderedSprite s) {
        auto p = std::make_unique<RenderedSprite>(std::move(s));
        std::lock_guard lock(mutex_);
        auto& slot = sprites_[key];
        // When two threads have made the same picture, the first one stays and the second is
        // dropped, because a pointer to the first may already be in use.
        if (!slot) slot = std::move(p);
        return slot.get();
    }
    // From memory, else from the cache folder, else drawn by `render` and kept in both.
    template <class F>
    const RenderedSprite* Get(const std::string& key, F&& render, std::atomic<int>& renderCount) {
        // No lock is held while loading or drawing, so other sprites go on meanwhile. The price is
        // that two threads asking for the same missing key may both draw it, and both are counted.
        if (auto* s = Find(key)) return s;
        if (auto cached = cache_.Load(key)) return Put(key, std::move(*cached));
        RenderedSprite r = render();
        ++renderCount;
        KeepInCache([&] { cache_.Store(key, r); });
        return Put(key, std::move(r));
    }

private:
    // Held by reference, so the cache has to outlive the store.
    const SpriteCache& cache_;
    mutable std::mutex mutex_;
    std::unordered_map<std::string, std::unique_ptr<RenderedSprite>> sprites_;
};

// --- writing ------------------------------------------------------------------------------------

bool FullyOpaque(const Image& picture) {
    // Reads the alpha byte of each pixel. BuildAtlas passes the trimmed pixels, so transparent
    // margins that were cut off do not count against a sprite. A picture without pixels is not
    // opaque.
    for (size_t i = 3; i < picture.rgba.size(); i += 4)
        if (picture.rgba[i] != 255) return false;
    return !picture.rgba.empty();
}

std::string PageFileName(const std::string& atlasPath, size_t page) {
    // Uses the last part of the path only, because the pages lie beside the index: page 0 of
    // ui/icons is icons_0.pxz, named so inside the index and written to ui/icons_0.pxz.
    return fs::path(atlasPath).filename().string() + "_" + std::to_string(page) + ".pxz";
}

// A sprite's own page: its place on the atlas page with the extruded edge around it.
Image PartOf(const Image& page, int x, int y, int w, int h) {
    Image part(w, h);
    // Copied row by row because the page is wider than the part. The rectangle has to lie inside
    // the page, as no bounds are checked.
    for (int row = 0; row < h; ++row)
        std::memcpy(&part.rgba[static_cast<size_t>(row) * w * 4],
                    &page.rgba[(static_cast<size_t>(y + row) * page.width + x) * 4],
                    static_cast<size_t>(w) * 4);
    return part;
}

// What one BuildAtlas call produced. A file left alone because its inputs are the same is still
// listed in `outputs` and `digests`, but adds to none of the counts.
struct AtlasBuild {
    std::vector<std::string> outputs;
    std::map<std::string, std::pair<std::string, uintmax_t>> digests;
    int written = 0;
    int encoded = 0;
    int reused = 0;
};

// The digest of a page's pixels: pages are compared before they are compressed, which is most of
// the cost of rebuilding an atlas after one of its sprites changed.
std::string PageDigest(const Image& page) {
    ContentHash h;
    // The size is hashed with the pixels because the same bytes could form a 4 x 4 page or an 8 x
    // 2 one.
    h.Add(kLayoutVersion).Add(static_cast<uint64_t>(page.width)).Add(static_cast<uint64_t>(page.height));
    h.Add(std::string_view(reinterpret_cast<const char*>(page.rgba.data()), page.rgba.size()));
    return h.Hex();
}

// Packs the sprites, draws the pages in memory, encodes and writes the files in parallel and then
// writes the index. sprites[i] must be the picture of atlas.sprites[i], as one index runs through
// both lists and the packing result. It throws for a sprite too large for a page, before anything
// is written, and for a file that fails, in which case the index is not written.
AtlasBuild BuildAtlas(const AtlasSource& atlas, const std::vector<const RenderedSprite*>& sprites,
                      const fs::path& out, int jobs, const PreviousAtlas* previous,
                      const EncodedCache& encodedCache) {
    AtlasBuild build;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const Rect t = sprites[i]->trim;
        if (t.w > kMaxTrimmed || t.h > kMaxTrimmed)
            throw std::runtime_error(atlas.sprites[i].label + ": trimmed picture " + std::to_string(t.w) +
                                     "x" + std::to_string(t.h) + " is larger than the " +
                                     std::to_string(kMaxTrimmed) + " px an atlas page can take");
    }
    // Each page group packs on its own, the ungrouped sprites first, then the groups by name.
    std::map<std::string, std::vector<size_t>> groups;
    // The map is sorted by name and the empty name sorts first, which is what puts the ungrouped
    // sprites on the first pages.
    for (size_t i = 0; i < sprites.size(); ++i) groups[atlas.sprites[i].pageGroup].push_back(i);
    PackResult pack;
    pack.page.resize(sprites.size());
    pack.place.resize(sprites.size());
    for (const auto& [group, members] : groups) {
        std::vector<std::pair<int, int>> sizes;
        // The sizes handed to the packer include the padding on both sides, so neighbouring
        // sprites keep their distance.
        for (size_t i : members)
            sizes.emplace_back(sprites[i]->trim.w + 2 * kPadding, sprites[i]->trim.h + 2 * kPadding);
        const PackResult part = PackRects(sizes, kMaxPageSide);
        // PackRects counts pages from 0 for each group. If earlier groups took two pages, page 0
        // of this group becomes page 2 of the atlas.
        const int first = static_cast<int>(pack.pages.size());
        pack.pages.insert(pack.pages.end(), part.pages.begin(), part.pages.end());
        for (size_t k = 0; k < members.size(); ++k) {
            pack.page[members[k]] = first + part.page[k];
            pack.place[members[k]] = part.place[k];
        }
    }

    engine::AtlasIndex index;
    std::vector<Image> pages;
    for (size_t p = 0; p < pack.pages.size(); ++p) {
        index.pages.push_back(PageFileName(atlas.path, p));
        pages.emplace_back(pack.pages[p].width, pack.pages[p].height);
    }
    for (size_t i = 0; i < sprites.size(); ++i) {
        const RenderedSprite& r = *sprites[i];
        const SpriteSource& s = atlas.sprites[i];
        const Rect place = pack.place[i];
        const int page = pack.page[i];
        // The packed place includes the padding, while the picture starts kPadding further in. The
        // index records the inner position, so the extruded edge is not part of the sprite.
        BlitExtruded(pages[page], r.pixels, place.x + kPadding, place.y + kPadding, kPadding);
        engine::AtlasSpriteInfo info;
        info.name = s.name;
        info.page = page;
        info.x = place.x + kPadding;
        info.y = place.y + kPadding;
        info.w = r.trim.w;
        info.h = r.trim.h;
        info.ow = r.ow;
        info.oh = r.oh;
        info.ox = r.trim.x;
        info.oy = r.trim.y;
        info.px = s.px;
        info.py = s.py;
        info.border = s.border;
        info.opaque = FullyOpaque(r.pixels);
        index.sprites.emplace(s.name, info);
    }

    // Encoding the pictures is most of the work of a build, so it is spread over the threads.
    const fs::path atlasDir = fs::path(atlas.path).parent_path();
    // The order of this list carries meaning: pages, then whole pictures, then parts, and the
    // worker below tells the kind of a file from its index. With 2 pages and 5 sprites, 0 and 1
    // are pages, 2 to 6 pictures and 7 to 11 parts. Without parts, partsFrom equals the number of
    // files and no index reaches it.
    for (size_t p = 0; p < pages.size(); ++p)
        build.outputs.push_back((atlasDir / index.pages[p]).generic_string());
    for (size_t i = 0; i < sprites.size(); ++i)
        build.outputs.push_back("sprites/" + atlas.path + "/" + atlas.sprites[i].name + ".png");
    const size_t partsFrom = build.outputs.size();
    if (atlas.parts)
        for (size_t i = 0; i < sprites.size(); ++i)
            build.outputs.push_back(engine::AtlasIndex::PartFile(atlas.path, atlas.sprites[i].name));
    const size_t allFiles = build.outputs.size();
    // Sized beforehand so that each thread fills its own slot without a lock; the slots are copied
    // into the map after the threads have joined.
    std::vector<std::pair<std::string, uintmax_t>> digests(allFiles);
    std::atomic<int> written{0}, encoded{0}, reused{0};
    std::mutex failMutex;
    // Keeps the first exception so it can be thrown again on the calling thread. The other files
    // are still processed.
    std::exception_ptr failure;
    ParallelFor(allFiles, jobs, [&](size_t f) {
        try {
            const std::string& rel = build.outputs[f];
            // A sprite's own picture, and its part, follow from its render key alone.
            const std::string digest =
                f < pages.size() ? PageDigest(pages[f])
                : f >= partsFrom
                    ? ContentHash()
                          .Add(kLayoutVersion)
                          .Add("part")
                          .Add(atlas.sprites[f - partsFrom].key)
                          .Hex()
                    : ContentHash().Add(kLayoutVersion).Add(atlas.sprites[f - pages.size()].key).Hex();
            // An output with the same digest as last time is kept if the file is there with the
            // recorded size. Its content is not read, so nothing is encoded or written for it.
            if (previous) {
                auto it = previous->digests.find(rel);
                std::error_code ec;
                if (it != previous->digests.end() && it->second.first == digest &&
                    fs::is_regular_file(out / rel, ec) && fs::file_size(out / rel, ec) == it->second.second) {
                    digests[f] = it->second;
                    return;
                }
            }
            std::string png;
            bool fresh = true;
            // The digest also names the encoded bytes in the cache, so a file missing from the
            // output folder can be written again without encoding it.
            if (auto kept = encodedCache.Load(digest)) {
                png = std::move(*kept);
                fresh = false;
                ++reused;
            } else if (f >= partsFrom) {
                const size_t i = f - partsFrom;
                const Rect place = pack.place[i];
                const Image part =
                    PartOf(pages[pack.page[i]], place.x, place.y, sprites[i]->trim.w + 2 * kPadding,
                           sprites[i]->trim.h + 2 * kPadding);
                png = engine::PixelPage::EncodeRGBA(part.rgba.data(), part.width, part.height);
            } else if (f < pages.size()) {
                png = engine::PixelPage::EncodeRGBA(pages[f].rgba.data(), pages[f].width, pages[f].height);
            } else {
                const RenderedSprite& r = *sprites[f - pages.size()];
                // The single picture is put back to its full size before trimming, unlike the page
                // and the part.
                png = EncodePng(Expand(r.pixels, r.ow, r.oh, r.trim.x, r.trim.y));
            }
            if (fresh) {
                ++encoded;
                KeepInCache([&] { encodedCache.Store(digest, png); });
            }
            if (WriteIfChanged(out / rel, png)) ++written;
            digests[f] = {digest, png.size()};
        } catch (...) {
            std::lock_guard lock(failMutex);
            if (!failure) failure = std::current_exception();
        }
    });
    // Thrown before the index is written, so no new index can name a page that failed.
    if (failure) std::rethrow_exception(failure);
    for (size_t f = 0; f < allFiles; ++f) build.digests[build.outputs[f]] = digests[f];
    build.written = written;
    build.encoded = encoded;
    build.reused = reused;
    // The index goes last: a reader that sees it also finds the pages it names.
    build.outputs.push_back(atlas.path + ".atlas.json");
    if (WriteIfChanged(out / build.outputs.back(), index.ToJson())) ++build.written;
    // BuildDirtyAtlas searches this list with a binary search. Sorting has to wait until the
    // digests are matched to the files by position.
    std::sort(build.outputs.begin(), build.outputs.end());
    return build;
}

// --- run state ----------------------------------------------------------------------------------

std::string OutIdentity(const fs::path& out) {
    // Gives one name to a folder however it was written, so that "build/../res" and "res" from the
    // same working directory are the same output folder to LoadState.
    std::error_code ec;
    fs::path abs = fs::weakly_canonical(fs::absolute(out, ec), ec);
    return abs.lexically_normal().generic_string();
}

// A missing file, broken JSON, another tool version or another output folder gives an empty state,
// so the atlases count as new and the run goes on. A malformed atlas entry is skipped without
// losing the others.
std::map<std::string, PreviousAtlas> LoadState(const fs::path& file, const std::string& outId) {
    std::map<std::string, PreviousAtlas> state;
    auto text = ReadAll(file);
    if (!text) return state;
    json j = json::parse(*text, nullptr, false);
    if (j.is_discarded() || !j.is_object() || j.value("tool", "") != kToolVersion ||
        j.value("out", "") != outId)
        return state;
    auto atlases = j.find("atlases");
    if (atlases == j.end() || !atlases->is_object()) return state;
    for (auto it = atlases->begin(); it != atlases->end(); ++it) {
        const json& a = it.value();
        if (!a.is_object() || !a.contains("key") || !a["key"].is_string() || !a.contains("outputs") ||
            !a["outputs"].is_array())
            continue;
        PreviousAtlas prev;
        prev.key = a["key"].get<std::string>();
        for (const json& o : a["outputs"])
            if (o.is_string()) prev.outputs.push_back(o.get<std::string>());
        // Digests may be absent. The atlas is then still recognised by its key, and its files just
        // cannot be skipped one by one when it is rebuilt.
        if (auto d = a.find("digests"); d != a.end() && d->is_object())
            for (auto o = d->begin(); o != d->end(); ++o)
                if (o->is_array() && o->size() == 2 && (*o)[0].is_string() && (*o)[1].is_number_unsigned())
                    prev.digests[o.key()] = {(*o)[0].get<std::string>(), (*o)[1].get<uintmax_t>()};
        state[it.key()] = std::move(prev);
    }
    return state;
}

// Checks that the files exist and compares no contents. One missing page is enough to make the
// atlas dirty, and the digests then spare the files that are still there.
bool OutputsPresent(const PreviousAtlas& prev, const fs::path& out) {
    std::error_code ec;
    for (const std::string& rel : prev.outputs)
        if (!fs::is_regular_file(out / rel, ec)) return false;
    return true;
}

// Only ever deletes files this tool wrote itself, and never outside the output folder.
bool RemoveOutput(const fs::path& out, const std::string& rel) {
    // Normalising first brings hidden steps upward to the front: "a/../../b" becomes "../b" and is
    // refused, while "a/../b" becomes "b" and stays inside.
    const fs::path p = fs::path(rel).lexically_normal();
    if (p.empty() || p.is_absolute() || *p.begin() == "..") return false;
    std::error_code ec;
    // False for a file that is already gone, so it is not counted as removed.
    return fs::remove(out / p, ec);
}

// --- the run's steps ----------------------------------------------------------------------------

// The atlases to build: those whose inputs changed since the last run or whose outputs are gone.
// An atlas with errors in its sources is reported and left as it was.
std::vector<AtlasSource*> DirtyAtlases(std::map<std::string, AtlasSource>& atlases,
                                       const std::map<std::string, PreviousAtlas>& previous,
                                       const fs::path& out, ArtPipelineResult& result) {
    std::vector<AtlasSource*> dirty;
    for (auto& [path, atlas] : atlases) {
        // An atlas left out here still has its old entry carried over by RunArtPipeline, so its
        // outputs are not taken for stale ones.
        if (!atlas.errors.empty()) {
            for (auto& e : atlas.errors) result.errors.push_back(e);
            continue;
        }
        auto prev = previous.find(path);
        if (prev != previous.end() && prev->second.key == atlas.key && OutputsPresent(prev->second, out))
            continue;
        dirty.push_back(&atlas);
    }
    return dirty;
}

// Errors from any thread, and the sprites that failed (their atlases keep their old outputs).
class RunFailures {
public:
    explicit RunFailures(std::vector<std::string>& errors) : errors_(errors) {}
    void Fail(const std::string& message) {
        std::lock_guard lock(mutex_);
        errors_.push_back(message);
    }
    // Failures are kept by render key, not by name, so each atlas that uses the same picture is
    // held back although it was drawn, and reported, once.
    void FailSprite(const std::string& key, const std::string& message) {
        std::lock_guard lock(mutex_);
        errors_.push_back(message);
        keys_.insert(key);
    }
    // Takes no lock, so it may be called only while no worker thread can add a failure, as
    // BuildDirtyAtlas does after rendering has ended.
    bool Failed(const std::string& key) const { return keys_.count(key) != 0; }

private:
    std::mutex mutex_;
    std::vector<std::string>& errors_;
    std::set<std::string> keys_;
};

// What the dirty atlases lack, to be drawn: first the drawn sprites (thumbnails need their content
// bounds), then the thumbnails.
struct RenderQueue {
    std::vector<const SpriteSource*> bases;
    std::vector<const SpriteSource*> thumbs;
    // Holds the drawn sprites of clean atlases too, because a dirty thumbnail atlas may take its
    // sources from an unchanged one.
    std::unordered_map<std::string, const SpriteSource*> baseByKey;
};

// Puts each key in the queue once, however many sprites share it. The queue points into the sprite
// lists of `atlases`, which must stay as they are until rendering is done.
RenderQueue QueueRenders(const std::map<std::string, AtlasSource>& atlases,
                         const std::vector<AtlasSource*>& dirty, const SpriteCache& cache) {
    RenderQueue queue;
    std::unordered_set<std::string> queued;
    for (const auto& [path, atlas] : atlases)
        for (const SpriteSource& s : atlas.sprites)
            if (!s.thumb) queue.baseByKey.emplace(s.key, &s);
    for (AtlasSource* atlas : dirty)
        for (const SpriteSource& s : atlas->sprites) {
            if (!queued.insert(s.key).second) continue;
            if (!s.thumb) {
                queue.bases.push_back(&s);
            } else {
                queue.thumbs.push_back(&s);
                // A thumbnail that is already cached does not need its source's bounds, so the
                // source is neither loaded nor drawn for its sake.
                if (!cache.Has(s.key) && queued.insert(s.sourceKey).second)
                    queue.bases.push_back(queue.baseByKey.at(s.sourceKey));
            }
        }
    return queue;
}

// Runs two passes, and ParallelFor joins its threads between them, so the thumbnails find their
// sources in the store. An exception marks one sprite as failed and the others go on.
void RenderQueued(const RenderQueue& queue, SpriteStore& store, int jobs, std::atomic<int>& rendered,
                  RunFailures& failures) {
    ParallelFor(queue.bases.size(), jobs, [&](size_t i) {
        const SpriteSource& s = *queue.bases[i];
        try {
            store.Get(
                s.key, [&] { return RenderBase(s); }, rendered);
        } catch (const std::exception& e) {
            failures.FailSprite(s.key, s.label + ": " + e.what());
        }
    });
    ParallelFor(queue.thumbs.size(), jobs, [&](size_t i) {
        const SpriteSource& t = *queue.thumbs[i];
        try {
            store.Get(
                t.key,
                [&] {
                    // The source is normally in the store by now. It is fetched or drawn here when
                    // it was not queued, as when the cache listed the thumbnail but could not load
                    // it.
                    const SpriteSource& src = *queue.baseByKey.at(t.sourceKey);
                    const RenderedSprite* source = store.Get(
                        src.key, [&] { return RenderBase(src); }, rendered);
                    return RenderThumb(t, *source);
                },
                rendered);
        } catch (const std::exception& e) {
            failures.FailSprite(t.key, t.label + ": " + e.what());
        }
    });
}

// Builds one dirty atlas from the drawn sprites, removes the outputs it no longer has, and records
// it in `next`. An atlas with a sprite that failed keeps its old outputs.
void BuildDirtyAtlas(const AtlasSource& atlas, const SpriteStore& store, const EncodedCache& encodedCache,
                     const fs::path& out, int jobs, const std::map<std::string, PreviousAtlas>& previous,
                     std::map<std::string, PreviousAtlas>& next, RunFailures& failures,
                     ArtPipelineResult& result) {
    // Filled in the order of atlas.sprites, as BuildAtlas requires. Returning early leaves the old
    // entry in `next`, or none for a new atlas, so the atlas is still dirty on the next run.
    std::vector<const RenderedSprite*> sprites;
    for (const SpriteSource& s : atlas.sprites) {
        if (failures.Failed(s.key)) return;  // already reported; keep the old outputs
        const RenderedSprite* r = store.Find(s.key);
        if (!r) {
            failures.Fail(s.label + ": sprite was not rendered");
            return;
        }
        sprites.push_back(r);
    }
    try {
        auto prev = previous.find(atlas.path);
        AtlasBuild build = BuildAtlas(atlas, sprites, out, jobs,
                                      prev == previous.end() ? nullptr : &prev->second, encodedCache);
        ++result.atlasesBuilt;
        result.filesWritten += build.written;
        result.filesEncoded += build.encoded;
        result.filesReused += build.reused;
        // Old outputs go only after the build went through, so a failed build deletes nothing. If
        // an atlas shrinks from three pages to two, the file of the third is removed here.
        if (prev != previous.end())
            for (const std::string& rel : prev->second.outputs)
                if (!std::binary_search(build.outputs.begin(), build.outputs.end(), rel) &&
                    RemoveOutput(out, rel))
                    ++result.filesRemoved;
        next[atlas.path] = PreviousAtlas{atlas.key, std::move(build.outputs), std::move(build.digests)};
    } catch (const std::exception& e) {
        failures.Fail(atlas.path + ": " + e.what());
    }
}

// Writes the form LoadState checks for, with each digest as a pair of hash and file size. A state
// that cannot be written is an error of the run, unlike a cache that cannot, because later runs
// find stale outputs through it.
void SaveState(const fs::path& stateFile, const std::string& outId,
               const std::map<std::string, PreviousAtlas>& next, ArtPipelineResult& result) {
    json state = {{"tool", kToolVersion}, {"out", outId}, {"atlases", json::object()}};
    for (const auto& [path, a] : next) {
        json digests = json::object();
        for (const auto& [rel, d] : a.digests) digests[rel] = {d.first, d.second};
        state["atlases"][path] = {{"key", a.key}, {"outputs", a.outputs}, {"digests", digests}};
    }
    try {
        // The replace handler puts a replacement character where a name is not valid UTF-8; by
        // default the JSON library would throw.
        WriteIfChanged(stateFile, state.dump(1, ' ', false, json::error_handler_t::replace) + "\n");
    } catch (const std::exception& e) {
        result.errors.push_back(e.what());
    }
}

// Keeps the cache to what the sources can still ask for (and, in a shared cache, to what other
// builds asked for lately).
void PruneCache(const SpriteCache& cache, const EncodedCache& encodedCache,
                const std::map<std::string, AtlasSource>& atlases,
                const std::map<std::string, PreviousAtlas>& built, std::chrono::hours keepUnused) {
    // The live keys come from all scanned atlases, not just those built now, so the pictures of
    // skipped atlases stay in the cache.
    std::unordered_set<std::string> live;
    for (const auto& [path, atlas] : atlases)
        for (const SpriteSource& s : atlas.sprites) {
            live.insert(s.key);
            if (s.thumb) live.insert(s.sourceKey);
        }
    cache.Prune(live, keepUnused);
    // `built` also holds the entries carried over from the last run, so the encoded files of
    // skipped atlases are kept as well.
    std::unordered_set<std::string> liveOutputs;
    for (const auto& [path, atlas] : built)
        for (const auto& [rel, digest] : atlas.digests) liveOutputs.insert(digest.first);
    encodedCache.Prune(liveOutputs, keepUnused);
}

}  // namespace

// Runs the steps in order and gathers their trouble in the result, so one bad sprite does not keep
// the other atlases from being built. The caller learns of failures from the result's errors.
ArtPipelineResult RunArtPipeline(const ArtPipelineOptions& options) {
    ArtPipelineResult result;
    // The flag is shared by the whole process, so a failure from an earlier run has to be cleared.
    // Two runs at the same time would share it too.
    cacheWriteFailed = false;
    // One thread per core this run may use: pinned to two cores, fifteen threads would only take
    // turns on them.
    const int jobs = options.jobs > 0 ? options.jobs : static_cast<int>(std::max(1u, engine::UsableCores()));
    std::error_code ec;
    if (!fs::is_directory(options.src, ec)) {
        // Returns before the state is read, so earlier outputs and the state file stay as they
        // are.
        result.warnings.push_back(options.src.string() + ": no art folder, nothing to build");
        return result;
    }
    fs::create_directories(options.out, ec);
    fs::create_directories(options.cache, ec);
    const SpriteCache cache(options.cache / "sprites");
    const EncodedCache encodedCache(options.cache / "encoded");
    const bool shared = !options.state.empty();
    const fs::path stateFile = shared ? options.state : options.cache / "state.json";
    if (shared) fs::create_directories(stateFile.parent_path(), ec);
    const std::string outId = OutIdentity(options.out);

    std::map<std::string, AtlasSource> atlases = Scan(options.src, result);
    const std::map<std::string, PreviousAtlas> previous = LoadState(stateFile, outId);
    result.atlases = static_cast<int>(atlases.size());
    for (const auto& [path, atlas] : atlases) result.sprites += static_cast<int>(atlas.sprites.size());
    const std::vector<AtlasSource*> dirty = DirtyAtlases(atlases, previous, options.out, result);

    SpriteStore store(cache);
    std::atomic<int> rendered{0};
    RunFailures failures(result.errors);
    RenderQueued(QueueRenders(atlases, dirty, cache), store, jobs, rendered, failures);

    // Starts from the old state so that atlases that are skipped, or fail, keep their entries.
    // Those whose folder is gone are dropped from `next`; their files are deleted further down,
    // with the help of `previous`.
    std::map<std::string, PreviousAtlas> next = previous;
    for (auto it = next.begin(); it != next.end();)
        it = atlases.count(it->first) ? std::next(it) : next.erase(it);
    // Atlases one after the other, each spreading its encoding over the threads.
    for (const AtlasSource* atlas : dirty)
        BuildDirtyAtlas(*atlas, store, encodedCache, options.out, jobs, previous, next, failures, result);
    for (const auto& [path, prev] : previous)
        if (!atlases.count(path))
            for (const std::string& rel : prev.outputs)
                if (RemoveOutput(options.out, rel)) ++result.filesRemoved;

    if (cacheWriteFailed)
        result.warnings.push_back(options.cache.string() +
                                  ": cannot write to the cache, the next run draws again");
    // Written after building and removing, when `next` has its final entries; PruneCache then uses
    // the same entries.
    SaveState(stateFile, outId, next, result);
    // A cache of its own (the state beside it) holds only what these sources use; a shared one
    // keeps what other builds used in the last two weeks.
    PruneCache(cache, encodedCache, atlases, next,
               shared ? std::chrono::hours(24 * 14) : std::chrono::hours(0));
    result.rendered = rendered;
    // Threads report errors in whatever order they meet them, and sorting gives the same list from
    // run to run.
    std::sort(result.errors.begin(), result.errors.end());
    return result;
}

}  // namespace artpipe
