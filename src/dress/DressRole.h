#pragma once
// The composed character on the dress screen. Under its node, one holder per drawing layer (named
// by the layer value in decimal, in ascending order) holds at most one layer object showing one worn
// item, so stacking follows the rows' layer values and never the order of putting on. It tints the
// hair, adds the hair light and body-coloured hand overlays, saves the character and puts a saved
// character or a book suit back on.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "assets/ILoader.h"
#include "data/JsonRecords.h"
#include "data/LocalRoleData.h"
#include "data/RoleColors.h"
#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "engine/Object.h"

namespace engine {
class Image;
class Node;
}  // namespace engine
class RoleItem;

class DressRole : public engine::Behaviour {
public:
    // The live composer: the one created last. Cleared when it goes.
    static inline DressRole* _instance = nullptr;

    TemplatePtr roleItemObj;
    std::map<std::string, engine::Weak<engine::Node>> orderLayer;
    engine::Color outColor{0, 0, 0, 0};
    engine::Weak<engine::Image> handImage;
    engine::Weak<engine::Image> forntHairImage;
    engine::Weak<engine::Image> BackHairImage;

    static constexpr const char* kRoleItemTemplate = "Prefabs/Role/RoleItem";
    static constexpr const char* kAddImageTemplate = "Prefabs/Role/AddImage";
    static constexpr const char* kRoleTemplate = "Prefabs/Role/Role";
    // What hair shows before the player picks a colour (or when the saved text is not a colour):
    // the hair art is white so it can be tinted, and untinted white hair reads as a mistake.
    static constexpr const char* kDefaultHairColor = "9A6A4E";
    static constexpr int kNickNameTextId = 10022;

    void CreateItem(int id);
    void RemoveItem(int id);
    void CreateFrontHairLight(RoleItem& roleItem);
    void CreateBackHairLight(RoleItem& roleItem);
    void CreateHandItem(RoleItem& roleItem);

    int BodyColorID() const { return bodyColorID; }
    void BodyColorID(int value);
    const std::string& HairColorID() const { return hairColorID; }
    void HairColorID(const std::string& text);

    // Colours of recolourable items, by item id: what the player picked in this opening (an item
    // taken off and put on again comes back in its colour). An empty text is the item's own colour.
    const std::string& ItemColorID(int id) const;
    void ItemColorID(int id, const std::string& text);
    // The colours of the worn items, as the colour file keeps them.
    ItemColors WornItemColors() const;
    // Every item's colour at once (undo, redo, randomize); items left out wear their own colours.
    void SetItemColors(const ItemColors& colors);

    // Whether the player may give `row` a colour, and the colours its palette offers.
    static bool Recolourable(const DressJsonObject& row);
    static std::vector<std::string> Palette(const DressJsonObject& row);
    // The colour `row` is tinted with when its colour text is `chosen` and the hair's `hair`;
    // nothing when it shows its own picture. Brows without a colour of their own follow the hair,
    // darker than it.
    static std::optional<engine::Color> ItemTint(const DressJsonObject& row, const std::string& chosen,
                                                 const std::string& hair);
    static engine::Color BrowColorFor(const std::string& hair);

    // The record SaveRole writes, built from what is on screen.
    LocalRoleData BuildSaveRecord() const;
    // Writes the character to "BodyDir/BodySave_<currentSaveID>.data"; false when that failed.
    bool SaveRole();
    // Puts saved character `saveID` on; false when its file is missing or unreadable.
    bool CreateBuyLocalData(int saveID);
    // Starts decoding the pictures saved characters `saveIDs` show (in their colours), ahead of
    // putting them on (CreateBuyLocalData) or drawing them (the room), in one request; a character
    // whose file cannot be read is left out.
    static void PrefetchSaved(const std::vector<int>& saveIDs);
    void CreateByBook(int bookID);
    // Art that was on its way has arrived: the loader forgets its misses and the live composer
    // puts its worn items on again, so a picture that was missing when the item went on shows.
    static void ArtArrived();
    // The worn items whose pictures are still on their way (in a browser, the package holding them
    // has not arrived yet): they are on, and the screen shows them loading until the art comes.
    // Always empty where every file is there from the start.
    std::set<int> ArtOnItsWay() const;
    // The worn items whose layer shows no picture (for the page's tests).
    std::vector<int> WornWithoutPicture() const;
    // What Resources::Arriving is asked about the worn pictures.
    static constexpr const char* kWornArt = "DressRole";

    // The worn item ids in drawing order, back to front (the layer objects in tree order).
    std::vector<int> WornIds() const;
    // The layer objects in tree order, those whose destruction is pending left out.
    std::vector<RoleItem*> LayerObjects() const;

    // Colour texts without "#". A hair text that is not a colour gives the default hair colour;
    // any other text that is not a colour gives white (no tint).
    static engine::Color ParseHairColor(const std::string& text);
    static engine::Color ParseColorText(const std::string& text);

    void Awake() override;
    void OnDestroy() override;

private:
    engine::Image* Overlay(RoleItem& roleItem, bool& created);
    void CreateHairLight(RoleItem& roleItem);
    // Shows the layer's item in its colour (its tint picture and untinted overlay) or, without one,
    // in its own picture.
    void ApplyItemColor(RoleItem& roleItem);
    void RefreshCell(int id) const;
    // Adds the pictures of items `worn` with `colors` and hair `hair` to a prefetch: in `own` the
    // items in their own colours, in `coloured` those made up in a colour.
    static void AddWorn(const std::vector<int>& worn, const ItemColors& colors, const std::string& hair,
                        std::vector<int>& own, std::vector<ILoader::TintedItem>& coloured);
    // A picture of worn item `id` from `load`. While the worn pictures are still on their way one
    // that is missing is nothing, and marks the item as waiting for its art unless it is an
    // `overlay` (a hand line, a hair light, a tint's overlay); otherwise what `load` raises goes on
    // up.
    template <class Load>
    SpritePtr Picture(int id, Load&& load, bool overlay = false);
    // Shows `sprite` on the layer object; without one, an item whose art is on its way shows
    // nothing and any other keeps what it showed.
    void ShowPicture(RoleItem& roleItem, SpritePtr sprite);
    std::set<int> artOnItsWay_;
    ItemColors itemColors;
    engine::Color BodyColor() const;
    int bodyColorID = 1;
    std::string hairColorID;
};
