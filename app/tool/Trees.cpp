/*
 * Turns the sprite images under res/sprites into two parallel folder trees, one under UI and one
 * under Assets, holding one image per sprite. The tables load first, because they decide which
 * category folder a dress or room picture belongs in. The old trees are then deleted, and each
 * group of pictures is listed, given its target paths and handed to one shared Linker. That object
 * carries the running counts, which become the printed total and the exit code.
 */
#include "Trees.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "data/CommonData.h"
#include "data/TableManager.h"
#include "engine/Resources.h"

namespace fs = std::filesystem;

namespace {
// The id a dress or room sprite name starts with: "1001", "2001light", "17001_2".
bool LeadingId(const std::string& name, int& id) {
    size_t n = 0;
    while (n < name.size() && std::isdigit(static_cast<unsigned char>(name[n]))) ++n;
    // At most nine digits are accepted, so the largest value, 999999999, fits a 32-bit int and
    // stoi cannot throw. "2001light" stops at n = 4 and gives 2001; "light" gives n = 0 and leaves
    // id untouched.
    if (n == 0 || n > 9) return false;
    id = std::stoi(name.substr(0, n));
    return true;
}

// Places one image at several targets and counts the results per target, so a sprite that goes to
// both trees adds two. A hard link shares its data with the sprite image, so editing a tree file
// in place also changes the source.
class Linker {
public:
    explicit Linker(fs::path res) : res_(std::move(res)) {}
    // Links `from` (a sprite image under res/sprites) to each target path (relative to res).
    void Link(const fs::path& from, const std::vector<std::string>& targets) {
        for (const auto& t : targets) {
            const fs::path to = res_ / t;
            std::error_code ec;
            fs::create_directories(to.parent_path(), ec);
            // A hard link cannot be created over an existing name, so the target goes first. Each
            // call resets ec, so an error here or in making the folder only counts if the link and
            // the copy then fail too.
            fs::remove(to, ec);
            fs::create_hard_link(from, to, ec);
            // Some file systems refuse hard links; a plain copy then takes the link's place, and
            // its result replaces the link's error in ec.
            if (ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
            if (ec) {
                std::cerr << "wardrobe-tool: cannot write " << to << ": " << ec.message() << "\n";
                ++failures;
            } else {
                ++written;
            }
        }
    }
    int written = 0, failures = 0;

private:
    fs::path res_;
};

std::vector<fs::path> Pngs(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    // A folder that does not exist yields an empty list, so a category without pictures is passed
    // over instead of throwing from the iterator.
    if (!fs::is_directory(dir, ec)) return out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".png") out.push_back(e.path());
    // Directory order is unspecified; sorting makes each run handle the files in the same order.
    std::sort(out.begin(), out.end());
    return out;
}
}  // namespace

int BuildLoaderTrees(const std::string& resDir) {
    const fs::path res(resDir);
    const fs::path sprites = res / "sprites";
    engine::Resources::SetRoot(resDir);
    CommonData& data = CommonData::Instance();
    try {
        // Both table loads come before the trees are removed, so a failed load returns 1 with the
        // earlier trees still in place.
        data.InitCommonTable();
    } catch (const std::exception& e) {
        std::cerr << "wardrobe-tool: " << e.what() << "\n";
        return 1;
    }
    std::map<int, RoomJsonObject> room;
    try {
        TableManager::Instance().LoadTable("Table/deploy_room", room);
    } catch (const std::exception& e) {
        std::cerr << "wardrobe-tool: " << e.what() << "\n";
        return 1;
    }
    // The trees are derived output: rebuild them whole so removed art leaves nothing behind.
    for (const char* root : {"UI", "Assets"}) fs::remove_all(res / root);

    const std::string ui = "UI/Sources", editor = "Assets/Frillo/GameAssets/DynamiceUI/Sources";
    Linker link(res);
    // Goes from item id to table row to category to folder, and gives null when either lookup
    // misses. The result points into the DressPath map, so it holds only while that entry exists.
    auto dressFolder = [&](int id) -> const std::string* {
        auto row = data.DressTableData().find(id);
        if (row == data.DressTableData().end()) return nullptr;
        auto path = data.DressPath.find(static_cast<int>(row->second.BigEquipTypeID));
        return path == data.DressPath.end() ? nullptr : &path->second.path;
    };
    auto roomFolder = [&](int id) -> const std::string* {
        auto row = room.find(id);
        if (row == room.end()) return nullptr;
        auto path = data.RoomPath.find(static_cast<int>(row->second.categoryId));
        return path == data.RoomPath.end() ? nullptr : &path->second.path;
    };

    for (const auto& png : Pngs(sprites / "Atlas/Sources/Dress/img/DressImg")) {
        int id = 0;
        const std::string name = png.stem().string();
        // Only the leading digits choose the folder, while the file keeps its full name: "17001_2"
        // is looked up as 17001 and written as 17001_2.png. A picture with no id, row or folder is
        // skipped without counting as a failure.
        const std::string* folder = LeadingId(name, id) ? dressFolder(id) : nullptr;
        if (!folder) continue;
        link.Link(png, {ui + "/Dress/" + *folder + "/img/" + name + ".png",
                        editor + "/Dress/" + *folder + "/img/" + name + ".png"});
    }
    // Thumbnails already lie in their category's folder, so the path carries over directly and no
    // id is read from the name.
    for (const auto& [cat, path] : data.DressPath)
        for (const auto& png : Pngs(sprites / ("Atlas/Sources/Dress/thumb/" + path.path))) {
            const std::string name = png.filename().string();
            link.Link(png, {ui + "/Dress/" + path.path + "/thumb/" + name,
                            editor + "/Dress/" + path.path + "/thumb/" + name});
        }
    for (const auto& png : Pngs(sprites / "Atlas/Sources/Background/img/roomimg")) {
        int id = 0;
        const std::string name = png.stem().string();
        const std::string* folder = LeadingId(name, id) ? roomFolder(id) : nullptr;
        if (!folder) continue;
        link.Link(png, {ui + "/Background/" + *folder + "/img/" + name + ".png",
                        editor + "/Background/" + *folder + "/img/" + name + ".png"});
    }
    for (const auto& [cat, path] : data.RoomPath)
        for (const auto& png : Pngs(sprites / ("Atlas/Sources/Background/thumb/" + path.path))) {
            const std::string name = png.filename().string();
            link.Link(png, {ui + "/Background/" + path.path + "/thumb/" + name,
                            editor + "/Background/" + path.path + "/thumb/" + name});
        }
    for (const auto& png : Pngs(sprites / "Atlas/Sources/Suit/book"))
        link.Link(png, {ui + "/Suit/book/" + png.filename().string(),
                        editor + "/Suit/book/" + png.filename().string()});
    for (const char* kit : {"dresscommon", "roomcommon"})
        for (const auto& png : Pngs(sprites / ("Atlas/Static/" + std::string(kit))))
            link.Link(png, {"UI/Static/" + std::string(kit) + "/" + png.filename().string(),
                            "Assets/Frillo/GameAssets/DynamiceUI/Static/" + std::string(kit) + "/" +
                                png.filename().string()});
    std::cout << "loader trees: " << link.written << " files\n";
    // A failed target does not stop the run; the remaining ones are still tried, and a single
    // failure is enough to return 1.
    return link.failures == 0 ? 0 : 1;
}
