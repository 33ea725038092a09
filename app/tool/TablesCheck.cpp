/*
 * Checks the game's tables, the sprites they name and the sprites named by JSON templates under
 * one resource folder, and collects the broken rules as rows of table, id and reason instead of
 * stopping at the first. The tables are loaded first, mostly into the shared CommonData, because
 * the rule methods compare rows across tables. Those methods return nothing: they append to one
 * problem list, and sprite lookups go through one atlas cache. The command at the end prints the
 * list and turns it into an exit code.
 */
#include "TablesCheck.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "assets/AtlasLoader.h"
#include "data/CommonData.h"
#include "data/LanguageManager.h"
#include "data/TableManager.h"
#include "engine/Resources.h"
#include "engine/SpriteAtlas.h"

namespace fs = std::filesystem;

namespace {

// Good for one Run: the problem list, the room rows and the atlas cache are never cleared, so a
// second Run on the same object would return the first run's problems again.
class Checker {
public:
    explicit Checker(const std::string& res) : res_(res) {}

    // Order matters here. The resource root is set before anything is loaded, and the tables are
    // loaded before the rule methods, which only look rows up. A table that failed to load doesn't
    // stop the rules, so one load error can be followed by many "names no row" problems from
    // tables that refer to it.
    std::vector<TableProblem> Run() {
        engine::Resources::SetRoot(res_);
        CommonData::ResetInstance();
        // Taken after the reset above, and not used again once the closing reset has run.
        CommonData& data = CommonData::Instance();
        // Each table on its own, so one broken table does not hide the others' problems.
        auto& tm = TableManager::Instance();
        Load("Table/deploy_dressup", [&] { tm.LoadTable("Table/deploy_dressup", data.DressTableData()); });
        Load("Table/global", [&] { tm.LoadTable("Table/global", data.GlobalTable); });
        Load("Table/filepath", [&] { tm.LoadTable("Table/filepath", data.DressPath); });
        Load("Table/roomfilepath", [&] { tm.LoadTable("Table/roomfilepath", data.RoomPath); });
        Load("Table/total_color", [&] { tm.LoadTable("Table/total_color", data.BodyColor); });
        Load("Table/deploy_book", [&] { tm.LoadTable("Table/deploy_book", data.BookTable); });
        Load("Table/default_language", [&] { tm.LoadTable("Table/default_language", data.LanguageTable); });
        // Room rows go into this object's own map, not into CommonData; Globals and Room read them
        // from there.
        Load("Table/deploy_room", [&] { tm.LoadTable("Table/deploy_room", room_); });
        Load(CommonData::kStarterLookTable,
             [&] { tm.LoadTable(CommonData::kStarterLookTable, data.StarterLook); });

        Globals(data);
        Categories("Table/filepath", data.DressPath);
        Categories("Table/roomfilepath", data.RoomPath);
        Dress(data);
        Colors(data);
        Room(data);
        Book(data);
        StarterLooks(data);
        Languages(data);
        Templates();
        CommonData::ResetInstance();
        return problems_;
    }

private:
    template <typename F>
    void Load(const std::string& table, F&& f) {
        try {
            f();
        } catch (const TableError& e) {
            Add(table, e.line > 0 ? "line " + std::to_string(e.line) : "-", e.reason);
        } catch (const std::exception& e) {
            Add(table, "-", e.what());
        }
    }
    void Add(const std::string& table, const std::string& id, const std::string& reason) {
        problems_.push_back({table, id, reason});
    }
    // Whether the atlas holds the sprite; a missing atlas is one problem, reported once.
    bool Has(const std::string& atlas, const std::string& sprite) {
        auto it = atlases_.find(atlas);
        // A null result is cached too, so an atlas that failed to load isn't loaded again for the
        // next sprite. The return below tests the pointer before asking it for a sprite.
        if (it == atlases_.end()) it = atlases_.emplace(atlas, engine::SpriteAtlas::Load(atlas)).first;
        return it->second && it->second->GetSprite(sprite) != nullptr;
    }
    // Adds a problem when Has finds no such sprite. The id is that of the row needing the sprite,
    // and what says which role the picture plays, since one row can need several pictures from the
    // same atlas.
    void NeedSprite(const std::string& table, int id, const std::string& atlas, const std::string& sprite,
                    const char* what) {
        if (!Has(atlas, sprite))
            Add(table, std::to_string(id),
                std::string(what) + " \"" + sprite + "\" missing from atlas " + atlas);
    }

    void Globals(CommonData& data) {
        // Each key is read once just to see whether the read throws. The checks further down can
        // then skip an unreadable key silently, because it has been reported here; a key newly
        // used below belongs in this list as well.
        for (const char* key : {"InsertTime", "BGsmallID", "BGbigId", "DefaultBGID", "DefaultBodyID",
                                "handSmall", "frontHairSmall", "backHairSmall", "Raterewards"}) {
            try {
                data.GetGlobalInt(key);
            } catch (const std::exception& e) {
                Add("Table/global", key, e.what());
            }
        }
        // Writes out only when the read succeeds, and returns false otherwise, so the checks below
        // run only on values that were really read.
        auto get = [&](const char* key, int& out) {
            try {
                out = data.GetGlobalInt(key);
                return true;
            } catch (...) {
                return false;
            }
        };
        int v = 0, lo = 0, hi = 0;
        if (get("DefaultBodyID", v)) {
            auto row = data.DressTableData().find(v);
            if (row == data.DressTableData().end() || row->second.BigEquipTypeID != BigEquipType::Body)
                Add("Table/global", "DefaultBodyID",
                    "names no Body row of Table/deploy_dressup: " + std::to_string(v));
        }
        auto isBg = [&](int id) {
            auto r = room_.find(id);
            return r != room_.end() && r->second.categoryId == RoomMoveType::Bg;
        };
        if (get("DefaultBGID", v) && !isBg(v))
            Add("Table/global", "DefaultBGID",
                "names no background of Table/deploy_room: " + std::to_string(v));
        // Both ends are included: 5 and 7 check ids 5, 6 and 7. A reversed range is reported once
        // and the loop then does nothing. The distance limit stops after 10000 ids, so a mistyped
        // upper bound can't flood the list.
        if (get("BGsmallID", lo) && get("BGbigId", hi)) {
            if (lo > hi) Add("Table/global", "BGsmallID", "is above BGbigId");
            for (int id = lo; id <= hi && id - lo < 10000; ++id)
                if (!isBg(id))
                    Add("Table/global", "BGsmallID..BGbigId",
                        "id " + std::to_string(id) + " is no background");
        }
    }

    // Relies on the map giving its keys in ascending order. An empty table passes without a
    // problem.
    void Categories(const std::string& table, const std::map<int, PathJsonObject>& paths) {
        int expected = 1;
        for (const auto& [key, row] : paths) {
            if (key != expected)
                Add(table, std::to_string(key),
                    "keys must run 1..N without gaps; expected " + std::to_string(expected));
            // Continues from the key just seen, not from the expected one, so a gap is reported
            // once: with keys 1, 2, 4, 5 only 4 is a problem (expected 3), and 5 passes.
            expected = key + 1;
            if (row.path.empty()) Add(table, std::to_string(key), "empty path");
            if (row.picName.empty()) Add(table, std::to_string(key), "empty picName");
        }
    }

    void Dress(CommonData& data) {
        const std::string T = "Table/deploy_dressup";
        // Stays 0 when the key can't be read; Globals has already reported that.
        int handSmall = 0;
        try {
            handSmall = data.GetGlobalInt("handSmall");
        } catch (...) {
        }
        // Filled completely from the category rows before the item loop, which needs it to tell
        // take-off rows from items that are worn.
        std::set<int> takeOff;
        for (const auto& [cat, path] : data.DressPath) {
            takeOff.insert(path.DeleteID);
            auto row = data.DressTableData().find(path.DeleteID);
            if (row == data.DressTableData().end())
                Add("Table/filepath", std::to_string(cat),
                    "DeleteID " + std::to_string(path.DeleteID) + " names no row of " + T);
            else if (static_cast<int>(row->second.BigEquipTypeID) != cat)
                Add("Table/filepath", std::to_string(cat),
                    "DeleteID " + std::to_string(path.DeleteID) + " is an item of category " +
                        std::to_string(static_cast<int>(row->second.BigEquipTypeID)) + ", not of category " +
                        std::to_string(cat));
            NeedSprite("Table/filepath", cat, "Atlas/Static/dresscommon", path.picName, "tab icon");
        }
        for (const auto& [id, row] : data.DressTableData()) {
            const int cat = static_cast<int>(row.BigEquipTypeID);
            auto path = data.DressPath.find(cat);
            if (path == data.DressPath.end()) {
                Add(T, std::to_string(id),
                    "category " + std::to_string(cat) + " has no row in Table/filepath");
                // Without a category row there is no thumbnail folder to look in, so the item's
                // other checks are skipped.
                continue;
            }
            const std::string thumbs = "Atlas/Sources/Dress/thumb/" + path->second.path;
            NeedSprite(T, id, thumbs, std::to_string(id), "thumbnail");
            // Take-off rows have a thumbnail only, but the body's is a body like any other and is worn.
            if (takeOff.count(id) && row.BigEquipTypeID != BigEquipType::Body) continue;
            NeedSprite(T, id, AtlasLoader::kDressImg, std::to_string(id), "worn image");
            if (row.BigEquipTypeID == BigEquipType::FrontHair || row.BigEquipTypeID == BigEquipType::BackHair)
                NeedSprite(T, id, AtlasLoader::kDressImg, std::to_string(id) + "light", "hair light");
            if (row.SmallEquipType == handSmall)
                NeedSprite(T, id, AtlasLoader::kDressImg, std::to_string(id) + "line", "hand line");
            // Frame 0 is the plain worn image checked above, so numbering starts at 1: item 120
            // with num_frames 4 needs "120_1", "120_2" and "120_3". With num_frames 1 no further
            // picture is needed.
            if (row.aminType != AnimType::None) {
                if (row.num_frames < 1) Add(T, std::to_string(id), "animated with num_frames below 1");
                if (row.tim_frames <= 0) Add(T, std::to_string(id), "animated with tim_frames not above 0");
                for (int k = 1; k < row.num_frames; ++k)
                    NeedSprite(T, id, AtlasLoader::kDressImg, std::to_string(id) + "_" + std::to_string(k),
                               "frame");
            }
            // Take-off rows other than bodies have left the loop by now, so they are never checked
            // for colouring.
            Recolour(data, T, id, row, thumbs);
            if (row.BigEquipTypeID == BigEquipType::Body && !data.BodyColor.count(row.colorId))
                Add(T, std::to_string(id),
                    "colorId " + std::to_string(row.colorId) + " names no row of Table/total_color");
        }
    }

    // A recolourable item: a palette of at least kMinPalette colours, its own colour, and both its
    // pictures worn and as a thumbnail. A tintable picture without a palette is a forgotten row.
    static constexpr int kMinPalette = 8;
    void Recolour(CommonData& data, const std::string& T, int id, const DressJsonObject& row,
                  const std::string& thumbs) {
        const std::string key = std::to_string(id);
        // Type 0 means the item takes no colour. The only thing left to check is that no tint
        // picture exists for it, after which the palette and overlay rules don't apply.
        if (row.paletteType == 0) {
            if (Has(AtlasLoader::kDressImg, key + "tint"))
                Add(T, key, "its picture takes a colour (a marked main fill) but it has no paletteType");
            return;
        }
        const bool hair =
            row.BigEquipTypeID == BigEquipType::FrontHair || row.BigEquipTypeID == BigEquipType::BackHair;
        // Doesn't return: the remaining checks still run, so one row can collect several problems
        // in a single pass.
        if (hair || row.BigEquipTypeID == BigEquipType::Body || row.aminType != AnimType::None)
            Add(T, key, "paletteType on a body, a hair or an animated item, which take no item colour");
        if (row.paletteType == 0 || row.paletteType == 1)
            Add(T, key,
                "paletteType " + std::to_string(row.paletteType) +
                    " is the hair swatches' or the skin tones' type");
        // Counts the colour rows whose type equals the item's palette type. Seven matches are a
        // problem, eight pass.
        int colours = 0;
        for (const auto& [cid, c] : data.BodyColor)
            if (c.type == row.paletteType) ++colours;
        if (colours < kMinPalette)
            Add(T, key,
                "palette " + std::to_string(row.paletteType) + " of Table/total_color has " +
                    std::to_string(colours) + " colour(s); a recolourable item needs at least " +
                    std::to_string(kMinPalette));
        // Only receives the parsed colour; its value isn't used. The length test comes first so
        // that exactly six characters are accepted, whatever other lengths the parser may take
        // after the "#".
        engine::Color c;
        if (row.tintLabel.size() != 6 || !engine::TryParseHtmlColor(("#" + row.tintLabel).c_str(), c))
            Add(T, key, "tintLabel \"" + row.tintLabel + "\" is not RRGGBB");
        NeedSprite(T, id, AtlasLoader::kDressImg, key + "tint",
                   "recolourable fill (a main fill marked data-tint)");
        NeedSprite(T, id, AtlasLoader::kDressImg, key + "over", "recolourable overlay");
        NeedSprite(T, id, thumbs, key + "tint", "recolourable thumbnail fill");
        NeedSprite(T, id, thumbs, key + "over", "recolourable thumbnail overlay");
    }

    void Colors(CommonData& data) {
        for (const auto& [id, row] : data.BodyColor) {
            engine::Color c;
            if (row.colorLabel.size() != 6 || !engine::TryParseHtmlColor(("#" + row.colorLabel).c_str(), c))
                Add("Table/total_color", std::to_string(id),
                    "colorLabel \"" + row.colorLabel + "\" is not RRGGBB");
        }
    }

    // Tab icons are checked per category, then pictures per room item. An item whose category has
    // no row gets that one problem only, as its thumbnail folder comes from the category's path.
    void Room(CommonData& data) {
        const std::string T = "Table/deploy_room";
        for (const auto& [cat, path] : data.RoomPath)
            NeedSprite("Table/roomfilepath", cat, "Atlas/Static/roomcommon", path.picName, "tab icon");
        for (const auto& [id, row] : room_) {
            auto path = data.RoomPath.find(static_cast<int>(row.categoryId));
            if (path == data.RoomPath.end()) {
                Add(T, std::to_string(id),
                    "category " + std::to_string(static_cast<int>(row.categoryId)) +
                        " has no row in Table/roomfilepath");
                continue;
            }
            NeedSprite(T, id, AtlasLoader::kRoomImg, std::to_string(id), "placed image");
            NeedSprite(T, id, "Atlas/Sources/Background/thumb/" + path->second.path, std::to_string(id),
                       "thumbnail");
        }
    }

    // Members are looked up among the dress rows, and each unknown one is its own problem. Only
    // rows marked as a suit need a picture in the book atlas.
    void Book(CommonData& data) {
        const std::string T = "Table/deploy_book";
        for (const auto& [id, row] : data.BookTable) {
            for (int member : row.group.suitId)
                if (!data.DressTableData().count(member))
                    Add(T, std::to_string(id),
                        "member " + std::to_string(member) + " names no row of Table/deploy_dressup");
            if (row.AdvUnlockNum < 0) Add(T, std::to_string(id), "AdvUnlockNum below 0");
            if (row.isSuit == SuitType::Suit)
                NeedSprite(T, id, "Atlas/Sources/Suit/book", std::to_string(id), "book picture");
        }
    }

    // Each look dresses a new character with hair and a face the player may wear from the start,
    // and no piece of it takes another's place.
    void StarterLooks(CommonData& data) {
        const std::string T = CommonData::kStarterLookTable;
        if (data.StarterLook.empty()) Add(T, "-", "no look: new characters would start bald and faceless");
        std::set<int> takeOff;
        for (const auto& [cat, path] : data.DressPath) takeOff.insert(path.DeleteID);
        for (const auto& [id, look] : data.StarterLook) {
            const std::string row = std::to_string(id);
            // Two views of the same look: worn holds the broad categories and answers whether hair
            // and face are complete, while slots is keyed by the finer SmallEquipType and finds
            // pieces that would displace each other.
            std::set<BigEquipType> worn;
            std::map<int, int> slots;  // slot -> item
            for (int item : look.group.suitId) {
                auto dress = data.DressTableData().find(item);
                if (dress == data.DressTableData().end()) {
                    Add(T, row, "item " + std::to_string(item) + " names no row of Table/deploy_dressup");
                    // An unknown item has no category, so it fills nothing: if it was meant as the
                    // look's only eyes, "no eyes" is reported as well.
                    continue;
                }
                const DressJsonObject& r = dress->second;
                if (takeOff.count(item)) Add(T, row, "item " + std::to_string(item) + " is a take-off row");
                if (r.isUnlock) Add(T, row, "item " + std::to_string(item) + " is behind an advert");
                if (r.BigEquipTypeID == BigEquipType::Body)
                    Add(T, row,
                        "item " + std::to_string(item) + " is a body: new characters wear DefaultBodyID");
                // emplace leaves an existing entry alone and returns it, so later pieces are
                // compared with the first in the slot. Items 11, 12 and 13 all in slot 5 give two
                // problems, 11 with 12 and 11 with 13. An item listed twice clashes with itself.
                if (auto [at, fresh] = slots.emplace(r.SmallEquipType, item); !fresh)
                    Add(T, row,
                        "items " + std::to_string(at->second) + " and " + std::to_string(item) +
                            " share slot " + std::to_string(r.SmallEquipType));
                // Reached by items reported above too, so a piece behind an advert still counts
                // for its category and doesn't also cause a "no ..." problem.
                worn.insert(r.BigEquipTypeID);
            }
            for (auto [category, name] : {std::pair{BigEquipType::FrontHair, "front hair"},
                                          {BigEquipType::Eye, "eyes"},
                                          {BigEquipType::Brow, "brows"},
                                          {BigEquipType::Mouth, "mouth"}})
                if (!worn.count(category)) Add(T, row, std::string("no ") + name);
            // Colour 0 is accepted without a lookup. Any other value must name a row of type 0, so
            // the id of an item palette colour or a skin tone is refused even though the row
            // exists.
            if (look.colorId != 0) {
                auto colour = data.BodyColor.find(look.colorId);
                if (colour == data.BodyColor.end() || colour->second.type != 0)
                    Add(T, row,
                        "colorId " + std::to_string(look.colorId) +
                            " is no hair swatch of Table/total_color");
            }
        }
    }

    void Languages(CommonData& data) {
        // Languages count from 0 but table rows from 1: language 0 uses row 1 and language 42 uses
        // row 43. Adding a language means raising this limit, or its row won't be looked for.
        for (int n = 0; n <= 42; ++n) {
            auto row = data.LanguageTable.find(n + 1);
            if (row == data.LanguageTable.end()) {
                Add("Table/default_language", std::to_string(n + 1),
                    "no row for language " + std::to_string(n));
                continue;
            }
            if (!engine::Resources::Find("Table/" + row->second.jsonName))
                Add("Table/default_language", std::to_string(n + 1),
                    "text table " + row->second.jsonName + " missing");
        }
        // Every table holds every text the game shows, with the placeholders the English one has:
        // a gap would show English in the middle of another language.
        std::map<int, LanguageJsonObject> english;
        const std::string englishName = std::string("Table/") + LanguageManager::kEnglishTable;
        // If this load fails, that is reported under the English table's name, and ids absent from
        // the map skip the placeholder comparison below.
        Load(englishName, [&] { TableManager::Instance().LoadTable(englishName, english); });
        // A set, so a text table named by several language rows is loaded and checked once.
        std::set<std::string> names;
        for (const auto& [key, row] : data.LanguageTable) names.insert(row.jsonName);
        for (const std::string& name : names) {
            const std::string path = "Table/" + name;
            // Skipped without a problem here; for rows 1 to 43 the loop above has already reported
            // a missing text table.
            if (!engine::Resources::Find(path)) continue;
            std::map<int, LanguageJsonObject> texts;
            Load(path, [&] { TableManager::Instance().LoadTable(path, texts); });
            // The fixed text ids plus one name per dress category, at kCategoryNameBase plus the
            // category's key. A new row in Table/filepath therefore requires a new text in each
            // language table. The set keeps an id that arises both ways from being checked twice.
            std::set<int> ids(LanguageManager::kGameTextIds.begin(), LanguageManager::kGameTextIds.end());
            for (const auto& [category, path] : data.DressPath)
                ids.insert(LanguageManager::kCategoryNameBase + category);
            for (int id : ids) {
                auto text = texts.find(id);
                if (text == texts.end() || text->second.text.empty()) {
                    Add(path, std::to_string(id), "no text");
                    continue;
                }
                auto en = english.find(id);
                if (en == english.end()) continue;
                // Compares whether each placeholder occurs at all, not how often or in what order,
                // as translations may reorder them. English "{0} of {1}" against a text with only
                // "{1}" reports "{0}"; a placeholder that only the translation has is reported as
                // well.
                for (const char* slot : {"{0}", "{1}", "{2}"})
                    if ((en->second.text.find(slot) == std::string::npos) !=
                        (text->second.text.find(slot) == std::string::npos))
                        Add(path, std::to_string(id),
                            std::string("placeholder ") + slot + " differs from English");
            }
        }
    }

    // Sprites that templates name ("atlas#sprite").
    void Templates() {
        // Passing an error code makes is_directory return false for a folder that doesn't exist
        // instead of throwing, so a resource folder without one of these directories is accepted.
        std::error_code ec;
        for (const char* dir : {"Panel", "Windows", "Prefabs", "Effect", "Scene"}) {
            const fs::path base = fs::path(res_) / dir;
            if (!fs::is_directory(base, ec)) continue;
            for (const auto& e : fs::recursive_directory_iterator(base)) {
                if (e.path().extension() != ".json") continue;
                std::ifstream in(e.path());
                // The final false turns parse exceptions off: bad input gives a discarded value,
                // which is reported below, and the walk goes on to the next file.
                const auto j = nlohmann::json::parse(in, nullptr, false);
                // The path relative to the resource folder without its extension, so problems name
                // a template the way they name a table: "Panel/a.json" becomes "Panel/a".
                const std::string name = fs::relative(e.path(), res_).replace_extension().string();
                if (j.is_discarded()) {
                    Add(name, "-", "not valid JSON");
                    continue;
                }
                Walk(j, name);
            }
        }
    }
    // Goes down through objects and arrays to any depth; plain values end the recursion. tpl stays
    // the same throughout and serves only to name the template in problems.
    void Walk(const nlohmann::json& j, const std::string& tpl) {
        if (j.is_object()) {
            for (auto it = j.begin(); it != j.end(); ++it) {
                // Only a string counts as a reference. A "sprite" key holding an object or array
                // goes to the other branch and is walked like any other value.
                if (it.key() == "sprite" && it->is_string()) {
                    const std::string ref = it->get<std::string>();
                    // The first "#" separates atlas from sprite: "Atlas/X#icon" looks for "icon"
                    // in "Atlas/X". A string without "#" names no atlas and is passed over. The
                    // problem's id is the name of the object holding the reference, or "-" when it
                    // has none.
                    const auto hash = ref.find('#');
                    if (hash != std::string::npos && !Has(ref.substr(0, hash), ref.substr(hash + 1)))
                        Add(tpl, j.value("name", std::string("-")), "sprite " + ref + " missing");
                } else {
                    Walk(*it, tpl);
                }
            }
        } else if (j.is_array()) {
            for (const auto& v : j) Walk(v, tpl);
        }
    }

    std::string res_;
    std::map<int, RoomJsonObject> room_;
    // Keyed by atlas path and kept for the whole run, since many rows ask for sprites of the same
    // few atlases. A null pointer records an atlas that didn't load.
    std::map<std::string, std::shared_ptr<engine::SpriteAtlas>> atlases_;
    std::vector<TableProblem> problems_;
};

}  // namespace

// An empty result means no rule was broken. Each call uses a new Checker, so no problems or cached
// atlases carry over, but the engine's resource root stays set to resDir afterwards.
std::vector<TableProblem> CheckTables(const std::string& resDir) {
    return Checker(resDir).Run();
}

// Prints one line per problem with tabs between table, id and reason, then a summary line, all on
// standard output. Returns 0 only when the list is empty and 1 otherwise, so a script can rely on
// the exit code alone.
int TablesCheckCommand(const std::string& resDir) {
    const auto problems = CheckTables(resDir);
    for (const auto& p : problems) std::cout << p.table << "\t" << p.id << "\t" << p.reason << "\n";
    if (problems.empty()) {
        std::cout << "tables check: every rule holds in " << resDir << "\n";
        return 0;
    }
    std::cout << "tables check: " << problems.size() << " broken rule(s) in " << resDir << "\n";
    return 1;
}
