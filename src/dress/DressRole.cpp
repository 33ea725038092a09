#include "dress/DressRole.h"

#include <charconv>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "assets/LoaderManager.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/LocalDataManager.h"
#include "dress/DressData.h"
#include "dress/DressItem.h"
#include "dress/DressItemMgr.h"
#include "dress/RoleItem.h"
#include "engine/Format.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/RenderCache.h"
#include "engine/Resources.h"

namespace {
// Throws when no loader is installed, so callers use the reference without a null check.
ILoader& Loader() {
    ILoader* loader = LoaderManager::Instance().loader.get();
    if (!loader) throw std::runtime_error("no loader installed: the character cannot fetch its pictures");
    return *loader;
}

// Succeeds only when the whole name is a number: "12" gives 12, while "12a" and an empty name
// return false. Children with other names are thereby passed over when CreateItem looks for an
// insertion point.
bool ParseLayerName(const std::string& name, int& out) {
    const char* end = name.data() + name.size();
    auto [ptr, ec] = std::from_chars(name.data(), end, out);
    return ec == std::errc() && ptr == end;
}

// The live layer object of a holder: the one whose destruction is not pending.
RoleItem* LiveLayerObject(const engine::Node& holder) {
    for (const auto& child : holder.Children())
        if (!child->IsDestroying())
            if (auto* item = child->GetComponent<RoleItem>(); item && !item->IsDestroying()) return item;
    return nullptr;
}
}  // namespace

// The text comes without "#", which is added here for the parser. The result is returned only on
// success, so a failed parse cannot leak the transparent black that c starts with.
engine::Color DressRole::ParseColorText(const std::string& text) {
    engine::Color c{0, 0, 0, 0};
    if (engine::TryParseHtmlColor(("#" + text).c_str(), c)) return c;
    return engine::Color::White();
}

// An empty text also fails to parse and ends at the default colour, which covers a new character
// and a save without a hair colour.
engine::Color DressRole::ParseHairColor(const std::string& text) {
    engine::Color c{0, 0, 0, 0};
    if (engine::TryParseHtmlColor(("#" + text).c_str(), c)) return c;
    engine::TryParseHtmlColor((std::string("#") + kDefaultHairColor).c_str(), c);
    return c;
}

void DressRole::Awake() {
    _instance = this;
    roleItemObj = Loader().LoadTemplate(kRoleItemTemplate);
    // Twenty layers on several pages draw as one picture while the character holds still.
    if (!node()->GetComponent<engine::RenderCache>()) node()->AddComponent<engine::RenderCache>();
}

// A newer composer may already have replaced _instance in its own Awake, so only the current owner
// clears it.
void DressRole::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

template <class Load>
SpritePtr DressRole::Picture(int id, Load&& load, bool overlay) {
    try {
        return load();
    } catch (const std::exception& e) {
        if (!engine::Resources::Arriving(kWornArt)) throw;
        // Most items have no hand line or hair light, and the atlas cannot tell which until its
        // pages are in: a missing overlay waits unmarked (ArtArrived puts it on).
        if (overlay) return nullptr;
        if (artOnItsWay_.insert(id).second)
            engine::Log::Info("dress: the picture of item " + std::to_string(id) + " is on its way (" +
                              e.what() + ")");
        return nullptr;
    }
}

void DressRole::ShowPicture(RoleItem& roleItem, SpritePtr sprite) {
    if (sprite) {
        roleItem.SetSprite(std::move(sprite));
        return;
    }
    // Until its art arrives the item shows nothing, not the picture of the item it took over from.
    if (artOnItsWay_.count(roleItem.m_table.ID))
        if (engine::Image* picture = roleItem.image.Get()) picture->SetEnabled(false);
}

std::set<int> DressRole::ArtOnItsWay() const {
    std::set<int> out;
    if (artOnItsWay_.empty()) return out;
    for (int id : WornIds())
        if (artOnItsWay_.count(id)) out.insert(id);
    return out;
}

std::vector<int> DressRole::WornWithoutPicture() const {
    std::vector<int> out;
    for (RoleItem* item : LayerObjects()) {
        const engine::Image* picture = item->image.Get();
        if (!picture || !picture->enabled() || !picture->sprite()) out.push_back(item->m_table.ID);
    }
    return out;
}

engine::Color DressRole::BodyColor() const {
    return ParseColorText(CommonData::Instance().BodyColor.at(bodyColorID).colorLabel);
}

void DressRole::CreateItem(int id) {
    const DressJsonObject& r = CommonData::Instance().DressTableData().at(id);
    if (!roleItemObj) throw std::runtime_error(std::string("no layer object template ") + kRoleItemTemplate);
    auto& dict = DressData::Instance().RoleItemDict();
    const std::string key = std::to_string(r.layerIndex01);
    ILoader& loader = Loader();
    auto picture = [&] { return Picture(id, [&] { return loader.LoadImgSprite(r.BigEquipTypeID, id); }); };
    artOnItsWay_.erase(id);
    const bool hand = r.SmallEquipType == CommonData::Instance().GetGlobalInt("handSmall");
    // An item in a colour shows its tint picture, put up below; its own picture is not needed.
    const bool tinted = !hand && ItemTint(r, ItemColorID(id), hairColorID).has_value();

    RoleItem* obj = nullptr;
    engine::Node* holder = nullptr;
    if (auto it = orderLayer.find(key); it != orderLayer.end()) holder = it->second.Get();
    if (holder) {
        obj = LiveLayerObject(*holder);
        if (obj) {
            // One picture per layer: the item already shown there gives way to the new one.
            if (auto old = dict.find(obj->m_table.ID); old != dict.end() && old->second == obj)
                dict.erase(old);
            obj->Retarget(r);
            if (!tinted) ShowPicture(*obj, picture());
            dict[id] = obj;
        }
    } else {
        int index = 0;
        engine::Node* root = node();
        const int count = static_cast<int>(root->ChildCount());
        for (index = 0; index < count; ++index) {
            int value = 0;
            if (ParseLayerName(root->GetChild(static_cast<size_t>(index))->Name(), value) &&
                value > r.layerIndex01)
                break;
        }
        holder = root->CreateChild(key);
        holder->SetLocalPosition({0, 0});
        holder->SetLocalScale({1, 1});
        holder->SetSiblingIndex(index);
        orderLayer[key] = holder;
    }
    if (!obj) {
        // A holder whose object is only waiting for its destruction gets a new object: re-targeting
        // the leaving one would take the new item away with it at the end of the step.
        engine::Node* made = roleItemObj->Instantiate(holder);
        obj = made->GetComponent<RoleItem>();
        if (!obj) throw std::runtime_error(std::string(kRoleItemTemplate) + " has no RoleItem");
        obj->m_table = r;
        if (!tinted) ShowPicture(*obj, picture());
        dict[id] = obj;
    }

    switch (r.BigEquipTypeID) {
        case BigEquipType::BackHair:
            CreateBackHairLight(*obj);
            BackHairImage = obj->image;
            if (auto* pic = obj->image.Get()) pic->SetColor(ParseHairColor(hairColorID));
            break;
        case BigEquipType::FrontHair:
            forntHairImage = obj->image;
            CreateFrontHairLight(*obj);
            if (auto* pic = obj->image.Get()) pic->SetColor(ParseHairColor(hairColorID));
            break;
        case BigEquipType::Body:
            BodyColorID(r.colorId);
            break;
        default:
            // A re-targeted object must not keep the tint of the hair it showed before.
            if (auto* pic = obj->image.Get()) pic->SetColor(engine::Color::White());
            break;
    }
    if (!hand && Recolourable(r)) {
        ApplyItemColor(*obj);
    } else if (hand) {
        CreateHandItem(*obj);
    } else if (r.BigEquipTypeID != BigEquipType::FrontHair && r.BigEquipTypeID != BigEquipType::BackHair) {
        // Neither light nor hand line belongs to this item: an overlay left from a re-targeted
        // item would draw someone else's picture.
        if (obj->node()->ChildCount() > 0)
            if (auto* overlay = obj->node()->GetChild(0)->GetComponent<engine::Image>())
                overlay->SetEnabled(false);
    }
}

// Destroys only the layer object. The holder stays in orderLayer with its place in the stack, and
// LiveLayerObject skips the object while its destruction is pending.
void DressRole::RemoveItem(int id) {
    auto& dict = DressData::Instance().RoleItemDict();
    auto it = dict.find(id);
    // An item whose layer was taken over by another item of the same layer shows nothing any more.
    if (it == dict.end() || !it->second) return;
    engine::Node::Destroy(it->second->node());
}

// Returns the single overlay picture of a layer object, making it on first use. It is expected as
// child 0, where CreateItem also looks when it switches a leftover overlay off. The created flag
// tells the caller whether first-time setup is due.
engine::Image* DressRole::Overlay(RoleItem& roleItem, bool& created) {
    engine::Node* obj = roleItem.node();
    created = obj->ChildCount() == 0;
    engine::Node* overlay = created ? nullptr : obj->GetChild(0);
    if (created) {
        TemplatePtr add = Loader().LoadTemplate(kAddImageTemplate);
        if (!add) throw std::runtime_error(std::string("no overlay template ") + kAddImageTemplate);
        overlay = add->Instantiate(obj);
        overlay->SetSiblingIndex(0);
    }
    auto* picture = overlay->GetComponent<engine::Image>();
    if (!picture) throw std::runtime_error(std::string(kAddImageTemplate) + " has no Image");
    return picture;
}

void DressRole::CreateHairLight(RoleItem& roleItem) {
    bool created = false;
    engine::Image* light = Overlay(roleItem, created);
    const DressJsonObject& r = roleItem.m_table;
    auto sprite = Picture(
        r.ID, [&] { return Loader().LoadHairLightSprite(r.BigEquipTypeID, r.ID); }, true);
    if (!sprite) {
        light->SetEnabled(false);
        return;
    }
    light->SetEnabled(true);
    light->SetColor(engine::Color::White());
    light->SetSprite(std::move(sprite));
    light->SetNativeSize();
}

void DressRole::CreateFrontHairLight(RoleItem& roleItem) {
    CreateHairLight(roleItem);
}
void DressRole::CreateBackHairLight(RoleItem& roleItem) {
    CreateHairLight(roleItem);
}

void DressRole::CreateHandItem(RoleItem& roleItem) {
    bool created = false;
    engine::Image* line = Overlay(roleItem, created);
    if (created) {
        line->SetColor(BodyColor());
        handImage = line;
    }
    const DressJsonObject& r = roleItem.m_table;
    auto sprite = Picture(
        r.ID, [&] { return Loader().LoadhandImgSprite(r.BigEquipTypeID, r.ID); }, true);
    if (!sprite) {
        line->SetEnabled(false);
        return;
    }
    line->SetEnabled(true);
    line->SetSprite(std::move(sprite));
    line->SetNativeSize();
}

bool DressRole::Recolourable(const DressJsonObject& row) {
    return row.paletteType != 0 && row.BigEquipTypeID != BigEquipType::FrontHair &&
           row.BigEquipTypeID != BigEquipType::BackHair && row.BigEquipTypeID != BigEquipType::Body;
}

std::vector<std::string> DressRole::Palette(const DressJsonObject& row) {
    std::vector<std::string> out;
    if (!Recolourable(row)) return out;
    const CommonData& common = CommonData::Instance();
    for (int id : InTableOrder(common.BodyColor, common.BodyColorOrder)) {
        const ColoObject& colour = common.BodyColor.at(id);
        if (colour.type == row.paletteType && RoleColors::IsColorText(colour.colorLabel))
            out.push_back(colour.colorLabel);
    }
    return out;
}

engine::Color DressRole::BrowColorFor(const std::string& hair) {
    const engine::Color c = ParseHairColor(hair);
    // Brows a shade under the hair read as the same colour (lighter ones vanish on pale skin);
    // darkened towards the warm outline colour, so fair hair gets tan brows, not olive ones.
    constexpr float kHair = 0.6f, kWarm = 0.25f;
    const engine::Color warm = engine::Color::FromRGBA8(0x5A, 0x38, 0x48);
    return {c.r * kHair + warm.r * kWarm, c.g * kHair + warm.g * kWarm, c.b * kHair + warm.b * kWarm, 1};
}

std::optional<engine::Color> DressRole::ItemTint(const DressJsonObject& row, const std::string& chosen,
                                                 const std::string& hair) {
    if (!Recolourable(row)) return std::nullopt;
    engine::Color c{0, 0, 0, 0};
    if (RoleColors::IsColorText(chosen) && engine::TryParseHtmlColor(("#" + chosen).c_str(), c)) return c;
    if (row.BigEquipTypeID == BigEquipType::Brow) return BrowColorFor(hair);
    return std::nullopt;
}

const std::string& DressRole::ItemColorID(int id) const {
    static const std::string none;
    auto it = itemColors.find(id);
    return it == itemColors.end() ? none : it->second;
}

void DressRole::RefreshCell(int id) const {
    auto& cells = DressData::Instance().DressAllGridItem();
    if (auto cell = cells.find(id);
        cell != cells.end() && cell->second && Recolourable(cell->second->m_table))
        cell->second->ShowColor(ItemColorID(id));
}

void DressRole::ItemColorID(int id, const std::string& text) {
    if (text.empty())
        itemColors.erase(id);
    else
        itemColors[id] = text;
    RefreshCell(id);
    auto& dict = DressData::Instance().RoleItemDict();
    if (auto it = dict.find(id); it != dict.end() && it->second) ApplyItemColor(*it->second);
}

void DressRole::SetItemColors(const ItemColors& colors) {
    ItemColors before = std::move(itemColors);
    itemColors = colors;
    for (const auto& [id, text] : before) RefreshCell(id);
    for (const auto& [id, text] : itemColors) RefreshCell(id);
    for (RoleItem* item : LayerObjects())
        if (Recolourable(item->m_table)) ApplyItemColor(*item);
}

ItemColors DressRole::WornItemColors() const {
    ItemColors out;
    for (RoleItem* item : LayerObjects())
        if (auto it = itemColors.find(item->m_table.ID);
            it != itemColors.end() && Recolourable(item->m_table))
            out.insert(*it);
    return out;
}

void DressRole::ApplyItemColor(RoleItem& roleItem) {
    const DressJsonObject& r = roleItem.m_table;
    const auto tint = ItemTint(r, ItemColorID(r.ID), hairColorID);
    ILoader& loader = Loader();
    engine::Image* picture = roleItem.image.Get();
    const auto noOverlay = [&roleItem] {
        if (roleItem.node()->ChildCount() > 0)
            if (auto* overlay = roleItem.node()->GetChild(0)->GetComponent<engine::Image>())
                overlay->SetEnabled(false);
    };
    SpritePtr fill, over;
    if (tint) {
        // Made up in its colour ahead (a saved character opened behind the loading screen), it
        // draws as one layer, as an item in its own colours does.
        if (auto one = loader.LoadImgTintedSprite(r.BigEquipTypeID, r.ID, *tint)) {
            roleItem.SetSprite(std::move(one));
            if (picture) picture->SetColor(engine::Color::White());
            noOverlay();
            return;
        }
        fill = Picture(r.ID, [&] { return loader.LoadImgLayerSprite(r.BigEquipTypeID, r.ID, "tint"); });
        over =
            fill ? Picture(
                       r.ID, [&] { return loader.LoadImgLayerSprite(r.BigEquipTypeID, r.ID, "over"); }, true)
                 : nullptr;
    }
    if (fill && over) {
        roleItem.SetSprite(std::move(fill));
        if (picture) picture->SetColor(*tint);
        bool created = false;
        engine::Image* overlay = Overlay(roleItem, created);
        overlay->SetEnabled(true);
        overlay->SetColor(engine::Color::White());
        overlay->SetSprite(std::move(over));
        overlay->SetNativeSize();
        return;
    }
    // Its own colours: the picture as drawn, and no overlay.
    ShowPicture(roleItem, Picture(r.ID, [&] { return loader.LoadImgSprite(r.BigEquipTypeID, r.ID); }));
    if (picture) picture->SetColor(engine::Color::White());
    noOverlay();
}

void DressRole::ArtArrived() {
    Loader().ForgetMisses();
    DressRole* self = _instance;
    if (!self) return;
    self->artOnItsWay_.clear();
    // Putting the body on again must not undo the body colour the player picked.
    const int body = self->bodyColorID;
    for (int id : self->WornIds()) {
        try {
            self->CreateItem(id);
        } catch (const std::exception& e) {
            engine::Log::Error("Cannot put item " + std::to_string(id) + " on again: " + e.what());
        }
    }
    self->BodyColorID(body);
}

void DressRole::BodyColorID(int value) {
    bodyColorID = value;
    outColor = BodyColor();
    if (auto* hand = handImage.Get()) hand->SetColor(outColor);
}

void DressRole::HairColorID(const std::string& text) {
    hairColorID = text;
    outColor = ParseHairColor(text);
    if (auto* front = forntHairImage.Get()) front->SetColor(outColor);
    if (auto* back = BackHairImage.Get()) back->SetColor(outColor);
    // Brows without a colour of their own follow the hair.
    for (RoleItem* item : LayerObjects())
        if (item->m_table.BigEquipTypeID == BigEquipType::Brow && Recolourable(item->m_table))
            ApplyItemColor(*item);
}

// Holders stand in ascending layer order, so the result runs back to front. A holder whose item
// was taken off adds nothing.
std::vector<RoleItem*> DressRole::LayerObjects() const {
    std::vector<RoleItem*> out;
    for (const auto& holder : node()->Children())
        if (!holder->IsDestroying())
            if (RoleItem* item = LiveLayerObject(*holder)) out.push_back(item);
    return out;
}

std::vector<int> DressRole::WornIds() const {
    std::vector<int> ids;
    for (RoleItem* item : LayerObjects()) ids.push_back(item->m_table.ID);
    return ids;
}

LocalRoleData DressRole::BuildSaveRecord() const {
    CommonData& common = CommonData::Instance();
    LocalRoleData data;
    data.SaveNameID = common.currentSaveID;
    data.BodyColor = bodyColorID;
    data.HairColor = hairColorID;
    std::string pattern = "{0}";
    if (auto text = common.LanguageData.find(kNickNameTextId); text != common.LanguageData.end())
        pattern = text->second.text;
    else
        // A missing text must not cost the player the character: the number alone names it.
        engine::Log::Warning("dress: no text " + std::to_string(kNickNameTextId) +
                             " for the character's name");
    data.NickName = engine::FormatPattern(pattern, data.SaveNameID);
    auto& list = data.RoleDataIDList();
    for (int id : WornIds()) list.Add(id);
    return data;
}

bool DressRole::SaveRole() {
    const LocalRoleData data = BuildSaveRecord();
    std::error_code ec;
    std::filesystem::create_directories(LocalDataManager::DataPath(std::string("/") + ConstClass::BodyDir),
                                        ec);
    // The colours first: a record that is there always finds the colours it was saved with. A new
    // character whose record then fails takes its colours away again, or a later character given
    // the same number would find them.
    const bool hadRecord = std::filesystem::exists(
        LocalDataManager::DataPath(std::string(ConstClass::BodyDir) + ConstClass::BodySave +
                                   std::to_string(data.SaveNameID) + ".data"),
        ec);
    if (!RoleColors::Write(data.SaveNameID, WornItemColors())) return false;
    if (LocalDataManager::Instance().SaveData(data,
                                              std::string("/") + ConstClass::BodyDir + ConstClass::BodySave))
        return true;
    if (!hadRecord) RoleColors::Remove(data.SaveNameID);
    return false;
}

void DressRole::AddWorn(const std::vector<int>& worn, const ItemColors& colors, const std::string& hair,
                        std::vector<int>& own, std::vector<ILoader::TintedItem>& coloured) {
    // Items that show in a colour are made up in it as one picture; they need no picture of their
    // own.
    auto& rows = CommonData::Instance().DressTableData();
    for (int id : worn) {
        auto row = rows.find(id);
        auto colour = colors.find(id);
        const std::string chosen = colour != colors.end() ? colour->second : std::string();
        if (const auto tint = row == rows.end() ? std::nullopt : ItemTint(row->second, chosen, hair))
            coloured.push_back({id, *tint});
        else
            own.push_back(id);
    }
}

void DressRole::PrefetchSaved(const std::vector<int>& saveIDs) {
    std::vector<int> own;
    std::vector<ILoader::TintedItem> coloured;
    for (int saveID : saveIDs) {
        auto data = LocalDataManager::Instance().ReadData<LocalRoleData>(
            std::string(ConstClass::BodyDir) + ConstClass::BodySave + std::to_string(saveID) + ".data");
        if (!data) continue;  // the opening itself says why
        AddWorn(data->RoleDataIDList().Items(), RoleColors::Read(saveID),
                data->HairColor.value_or(std::string()), own, coloured);
    }
    if (!own.empty() || !coloured.empty()) Loader().PrefetchWornSprites(own, coloured);
}

bool DressRole::CreateBuyLocalData(int saveID) {
    auto data = LocalDataManager::Instance().ReadData<LocalRoleData>(
        std::string(ConstClass::BodyDir) + ConstClass::BodySave + std::to_string(saveID) + ".data");
    if (!data) {
        engine::Log::Warning("dress: character " + std::to_string(saveID) + " could not be read");
        return false;
    }
    itemColors = RoleColors::Read(saveID);
    for (const auto& [id, text] : itemColors) RefreshCell(id);
    HairColorID(data->HairColor.value_or(std::string()));
    std::vector<int> own;
    std::vector<ILoader::TintedItem> coloured;
    AddWorn(data->RoleDataIDList().Items(), itemColors, hairColorID, own, coloured);
    Loader().PrefetchWornSprites(own, coloured);
    auto& cells = DressData::Instance().DressAllGridItem();
    for (int id : data->RoleDataIDList()) {
        auto cell = cells.find(id);
        if (cell == cells.end() || !cell->second) {
            // An item the catalogue no longer has: the rest of the character still comes back, and
            // the file keeps the id until the player saves again.
            engine::Log::Warning("dress: character " + std::to_string(saveID) + " wears unknown item " +
                                 std::to_string(id));
            continue;
        }
        const auto& row = cell->second->m_table;
        if (row.BigEquipTypeID != BigEquipType::Body &&
            CommonData::Instance().DressPath.at(static_cast<int>(row.BigEquipTypeID)).DeleteID == id) {
            // A take-off cell is not something to wear; only a damaged file lists one.
            engine::Log::Warning("dress: character " + std::to_string(saveID) + " lists take-off item " +
                                 std::to_string(id));
            continue;
        }
        DressItemMgr::Instance().CreateByData(*cell->second);
    }
    return true;
}

void DressRole::CreateByBook(int bookID) {
    const BookJsonObject& book = CommonData::Instance().BookTable.at(bookID);
    Loader().PrefetchImgSprites(book.group.suitId);
    // A suit goes on in its own colours, whatever the player gave those items before.
    for (int id : book.group.suitId)
        if (itemColors.erase(id)) RefreshCell(id);
    for (int id : book.group.suitId)
        DressItemMgr::Instance().CreateByData(DressData::Instance().GridItem(id));
}
