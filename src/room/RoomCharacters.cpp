/*
 * Draws saved characters as layers of pictures, and turns the files of the character folder into
 * cells that can be renamed, placed, edited or deleted. BuildCharacterList goes through the listed
 * files, reads each record and lets Make build and wire a cell, whose preview is drawn by the same
 * DrawSavedCharacter that RoomRole uses. A cell works on its own copy of the record, and a rename
 * writes that copy back to disk. Listeners hold weak references to their cell, so whoever keeps
 * the returned list keeps the cells working.
 */
#include "room/RoomCharacters.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>

#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/LocalDataManager.h"
#include "data/RoleColors.h"
#include "dress/DressRole.h"
#include "dress/RoleItem.h"
#include "engine/Format.h"
#include "engine/Graphic.h"
#include "engine/Log.h"
#include "engine/Node.h"
#include "engine/Selectable.h"
#include "engine/Template.h"
#include "room/RoomAssets.h"
#include "room/RoomMoveItem.h"
#include "room/RoomPanel.h"
#include "shell/CommonObject.h"
#include "shell/PanelController.h"

namespace {
void ShowSprite(engine::Image* img, SpritePtr sprite) {
    if (!img) return;
    // Noted before the move empties the pointer. A null sprite switches the image off, so a
    // missing picture leaves nothing drawn.
    const bool has = sprite != nullptr;
    img->SetSprite(std::move(sprite));
    img->SetEnabled(has);
    if (has) img->SetNativeSize();
}

std::string BodyFile(int number) {
    // Number 12 gives the folder, the BodySave prefix and "12.data". The folder and prefix are the
    // ones ChangeNickName saves under, so Delete finds what a rename wrote.
    return std::string("/") + ConstClass::BodyDir + ConstClass::BodySave + std::to_string(number) + ".data";
}

bool ParseNumber(const std::string& name, int& out) {
    const auto number = LocalDataManager::CharacterNumberOf(name);
    // A name that is no character file leaves out as it was, so callers have to look at the return
    // value.
    if (number) out = *number;
    return number.has_value();
}

// Each stranger in the folder is named once a run, not at every opening of the room.
bool FirstMention(const std::string& name) {
    static std::set<std::string> told;
    // insert reports whether the name was new, so asking and remembering are one step.
    return told.insert(name).second;
}
}  // namespace

// Adds a layer under root for each known item, in the order of roleData. Nothing is cleared first,
// so drawing twice into one root gives two characters on top of each other. outColor is set by
// hand and hair items, the last one winning, and keeps its old value when the character wears
// neither.
void DrawSavedCharacter(engine::Node& root, const LocalRoleData& record, engine::Color& outColor,
                        bool animate) {
    CommonData& common = CommonData::Instance();
    const int hand = common.GetGlobalInt("handSmall");
    // Both templates are fetched before any layer is made, so a missing one throws without leaving
    // half a character behind.
    TemplatePtr layerTpl = RoomTemplate("Prefabs/Role/RoomRoleItem");
    TemplatePtr overlayTpl = RoomTemplate(DressRole::kAddImageTemplate);
    if (!record.roleData) return;
    auto& table = common.DressTableData();
    // Item colours are looked up by SaveNameID, so the record must carry its right number before
    // it is drawn.
    const ItemColors colors = RoleColors::Read(record.SaveNameID);
    const std::string hair = record.HairColor.value_or(std::string());
    for (int id : *record.roleData) {
        auto found = table.find(id);
        if (found == table.end()) {
            // An item the catalogue no longer has: the rest of the character still shows.
            engine::Log::Warning("room: saved character " + std::to_string(record.SaveNameID) +
                                 " wears unknown item " + std::to_string(id) + "; it is left out");
            continue;
        }
        const DressJsonObject& r = found->second;
        engine::Node* layer = layerTpl->Instantiate(&root);
        auto* picture = layer->GetComponent<engine::Image>();
        const auto tint = DressRole::ItemTint(r, colors.count(id) ? colors.at(id) : std::string(), hair);
        // Made up in its colour ahead (prefetched behind the loading screen), one picture.
        SpritePtr one = tint ? RoomLoader().LoadImgTintedSprite(r.BigEquipTypeID, id, *tint) : nullptr;
        // Noted before the pointer is moved from on the next line. It is false both for an item
        // without a tint and for one whose ready-coloured picture does not exist.
        const bool asOne = one != nullptr;
        ShowSprite(picture, asOne ? std::move(one) : RoomLoader().LoadImgSprite(r.BigEquipTypeID, id));
        SpritePtr overlaySprite;
        bool overlay = true;
        bool tintOverlay = false;
        // The first matching case wins: hands, hair, a ready-coloured picture, a tint with its
        // two-part pictures, and last the plain picture. overlay says whether a second picture
        // goes on top, and tintOverlay whether that one takes outColor.
        if (r.SmallEquipType == hand) {
            auto colour = common.BodyColor.find(record.BodyColor);
            // A body colour missing from the table becomes an empty text for ParseColorText, so
            // the character is still drawn.
            outColor = DressRole::ParseColorText(
                colour == common.BodyColor.end() ? std::string() : colour->second.colorLabel);
            overlaySprite = RoomLoader().LoadhandImgSprite(r.BigEquipTypeID, id);
            // For hands the base picture keeps its own colours and the overlay is the part that
            // takes the skin colour.
            tintOverlay = true;
        } else if (r.BigEquipTypeID == BigEquipType::FrontHair ||
                   r.BigEquipTypeID == BigEquipType::BackHair) {
            outColor = DressRole::ParseHairColor(record.HairColor.value_or(std::string()));
            // The reverse of hands: the base picture takes the colour and the light on top stays
            // as loaded.
            if (picture) picture->SetColor(outColor);
            overlaySprite = RoomLoader().LoadHairLightSprite(r.BigEquipTypeID, id);
        } else if (asOne) {
            overlay = false;
        } else if (tint) {
            // In the colour the player gave it: its tint picture under its untinted overlay.
            SpritePtr fill = RoomLoader().LoadImgLayerSprite(r.BigEquipTypeID, id, "tint");
            // The two pictures are of use only as a pair, so the second is not asked for when the
            // first is missing. Without either one the layer keeps the plain picture it was given
            // above.
            overlaySprite = fill ? RoomLoader().LoadImgLayerSprite(r.BigEquipTypeID, id, "over") : nullptr;
            if (fill && overlaySprite) {
                ShowSprite(picture, std::move(fill));
                if (picture) picture->SetColor(*tint);
            } else {
                overlay = false;
            }
        } else {
            overlay = false;
        }
        if (overlay) {
            engine::Node* o = overlayTpl->Instantiate(layer);
            auto* img = o->GetComponent<engine::Image>();
            if (!overlaySprite) {
                // Hands and hair may turn out to have no overlay picture; the node made for it is
                // then switched off.
                o->SetActive(false);
            } else if (img) {
                o->SetActive(true);
                if (tintOverlay) img->SetColor(outColor);
                ShowSprite(img, overlaySprite);
            }
        }
        // The preview in a list cell passes false for animate, so it gets no RoleItem components
        // and stands still.
        if (animate && r.aminType != AnimType::None) {
            auto* anim = layer->AddComponent<RoleItem>();
            anim->m_table = r;
        }
    }
}

void RoomGridRole::CreateRole(const LocalRoleData* data) {
    if (data) DrawSavedCharacter(*node(), *data, outColor, false);
}

void RoomRole::CreateRole(const LocalRoleData* data) {
    if (data) DrawSavedCharacter(*node(), *data, outColor, true);
}

// --- the character cell -----------------------------------------------------------------------

RoomGridBodyItem::RoomGridBodyItem(engine::Node* node, LocalRoleData record)
    : transform(node), localRoleData(std::move(record)) {
    CreateTransform = &node->Get("Player");
    engine::Node* preview = RoomTemplate("Prefabs/Role/RoomGridRole")->Instantiate(CreateTransform.Get());
    // Drawn from the member, because the constructor's parameter has been moved from by now.
    if (auto* role = preview->GetComponent<RoomGridRole>()) role->CreateRole(&localRoleData);
    inputName = node->Get("InputField").GetComponent<engine::InputField>();
}

std::shared_ptr<RoomGridBodyItem> RoomGridBodyItem::Make(engine::Node* node, LocalRoleData record) {
    // The number is read here, before the record is moved into the cell.
    node->SetName(node->Name() + "_" + std::to_string(record.SaveNameID));
    auto cell = std::make_shared<RoomGridBodyItem>(node, std::move(record));
    // Wiring is a separate step because weak_from_this gives an empty pointer until a shared_ptr
    // owns the cell. Listeners bound inside the constructor would never find their cell.
    cell->Wire();
    return cell;
}

void RoomGridBodyItem::Wire() {
    engine::Node* node = transform.Get();
    std::weak_ptr<RoomGridBodyItem> self = weak_from_this();
    if (engine::InputField* field = inputName.Get()) {
        field->characterLimit = kNameLimit;
        // Filling in the saved name is not a rename: the listener comes after it, so opening the
        // room rewrites no file.
        field->SetText(RoomMoveItem::Drawable(localRoleData.NickName.value_or(std::string())));
        // What the fonts cannot draw is dropped as it is typed (before the rename writes it).
        field->onValueChanged.AddListener(node, [self](const std::string& name) {
            auto cell = self.lock();
            engine::InputField* f = cell ? cell->inputName.Get() : nullptr;
            if (!f) return;
            // The field is set only when something was dropped, so text that is already clean is
            // left alone.
            if (const std::string clean = RoomMoveItem::Drawable(name); clean != name) f->SetText(clean);
        });
        // Added after the cleaning listener and dependent on that order: ChangeNickName reads the
        // field, which should hold the cleaned name by then.
        field->onValueChanged.AddListener(node, [self](const std::string& name) {
            if (auto cell = self.lock()) cell->ChangeNickName(name);
        });
    }
    auto bind = [&](engine::Node* n, void (RoomGridBodyItem::*call)()) {
        // A cell layout without this node or its button goes without the action instead of
        // failing.
        if (!n) return;
        if (auto* button = n->GetComponent<engine::Button>())
            button->onClick.AddListener(n, [self, call] {
                if (auto cell = self.lock()) ((*cell).*call)();
            });
    };
    // Bound by hand because AddRoomPlayer returns a node and so does not fit the void method
    // pointer that bind takes.
    if (auto* button = node->GetComponent<engine::Button>())
        button->onClick.AddListener(node, [self] {
            if (auto cell = self.lock()) cell->AddRoomPlayer();
        });
    bind(node->Find("Delete"), &RoomGridBodyItem::AskDelete);
    bind(node->Find("Edit"), &RoomGridBodyItem::Edit);
}

void RoomGridBodyItem::ChangeNickName(const std::string&) {
    engine::InputField* field = inputName.Get();
    if (!field) return;
    // Taken from the field and not from the argument, which still holds the name as typed when the
    // cleaning listener has just changed it. This runs at each change of the text, so the file is
    // rewritten while the player types.
    localRoleData.NickName = field->text();
    std::error_code ec;
    std::filesystem::create_directories(LocalDataManager::DataPath(ConstClass::BodyDir), ec);
    LocalDataManager::Instance().SaveData(localRoleData,
                                          std::string("/") + ConstClass::BodyDir + ConstClass::BodySave);
}

// Returns null, without a sound, when there is no room screen, it has no content node, or the
// character could not be placed.
engine::Node* RoomGridBodyItem::AddRoomPlayer() {
    RoomPanel* panel = RoomPanel::_instance;
    engine::Node* content = panel ? panel->Content.Get() : nullptr;
    if (!content) return nullptr;
    engine::Node* obj = panel->PlaceCharacter(localRoleData);
    if (!obj) return nullptr;
    if (auto* move = obj->GetComponent<RoomMoveItem>()) move->SetOffset();
    // As for any new object: the handles of the one chosen before must not lie over it.
    panel->Select(nullptr);
    CommonObject::Play(SoundEffect::PutOn);
    return obj;
}

void RoomGridBodyItem::AskDelete() {
    if (RoomPanel* panel = RoomPanel::_instance) {
        // Passes a shared pointer and not this, so the panel can hold on to the cell while the
        // question is open.
        panel->AskDeleteCharacter(shared_from_this());
        return;
    }
    // A card is only ever on the room screen; without one there is no one to ask.
    engine::Log::Warning("room: character " + std::to_string(localRoleData.SaveNameID) +
                         ": no room screen to ask; nothing deleted");
}

// The field's text counts before the saved name, even when the player has emptied it. An empty
// name becomes the language's pattern filled with the number, or the bare number, such as "7",
// when that text is missing.
std::string RoomGridBodyItem::ShownName() const {
    const engine::InputField* field = inputName.Get();
    std::string name = field ? field->text() : localRoleData.NickName.value_or(std::string());
    if (!name.empty()) return name;
    auto& texts = CommonData::Instance().LanguageData;
    auto pattern = texts.find(DressRole::kNickNameTextId);
    return pattern == texts.end() ? std::to_string(localRoleData.SaveNameID)
                                  : engine::FormatPattern(pattern->second.text, localRoleData.SaveNameID);
}

void RoomGridBodyItem::Delete() {
    CommonObject::Play(SoundEffect::Delete);
    // Destroys the node but not this object, which lives as long as somebody holds its shared
    // pointer; the record is therefore still readable below.
    if (engine::Node* n = transform.Get()) engine::Node::Destroy(n);
    const std::string path = LocalDataManager::DataPath(BodyFile(localRoleData.SaveNameID));
    // remove returns false both for a missing file and for a failure, and only ec tells them
    // apart. The colours go too when the file was already missing, but stay when deleting failed,
    // since that character will be listed again.
    std::error_code ec;
    // A file already gone deletes nothing; the number stays used ("BodySaveSum" never goes back).
    if (!std::filesystem::remove(path, ec) && ec)
        engine::Log::Warning("room: character " + std::to_string(localRoleData.SaveNameID) +
                             " could not be deleted: " + ec.message());
    else
        RoleColors::Remove(localRoleData.SaveNameID);
}

void RoomGridBodyItem::Edit() {
    RoomPanel::LeaveForDressScreen(DressOpenType::Edit, localRoleData.SaveNameID);
}

// --- the list ---------------------------------------------------------------------------------

std::vector<SavedCharacterFile> ListSavedCharacters() {
    const std::filesystem::path dir = LocalDataManager::DataPath(ConstClass::BodyDir);
    std::error_code ec;
    // On a first run the folder may not exist yet; creating it makes the listing come out empty
    // instead of failing.
    std::filesystem::create_directories(dir, ec);
    std::vector<SavedCharacterFile> files;
    // The error_code forms keep a directory fault from throwing: the loop ends and the files found
    // so far are still returned, after a warning.
    for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code, so trouble with one entry skips that entry and does not end the loop
        // through ec.
        std::error_code fileEc;
        if (!it->is_regular_file(fileEc)) continue;
        SavedCharacterFile f;
        f.name = it->path().filename().string();
        // A character's colours live beside it; the character file names them.
        if (RoleColors::IsColourFileName(f.name)) continue;
        // Colour files have been passed over by now, so what fails here is a true stranger and
        // worth a warning.
        if (!ParseNumber(f.name, f.number)) {
            if (FirstMention(f.name))
                engine::Log::Warning("room: BodyDir holds \"" + f.name +
                                     "\", which is not a character file; it is left alone");
            continue;
        }
        files.push_back(std::move(f));
    }
    if (ec) engine::Log::Warning("room: the character folder could not be listed: " + ec.message());
    // Highest number first. The numbers are compared, not the names: 10 comes before 9 here, while
    // names sorted downwards as text would put "9" first.
    std::stable_sort(
        files.begin(), files.end(),
        [](const SavedCharacterFile& a, const SavedCharacterFile& b) { return a.number > b.number; });
    return files;
}

std::vector<std::shared_ptr<RoomGridBodyItem>> BuildCharacterList(engine::Node& parent) {
    std::vector<std::shared_ptr<RoomGridBodyItem>> cells;
    // Fetched before the folder is read, so a missing template throws before any cell is added to
    // parent.
    TemplatePtr cellTpl = RoomTemplate("Prefabs/Room/RoomGridBodyItem");
    for (const SavedCharacterFile& f : ListSavedCharacters()) {
        auto record = LocalDataManager::Instance().ReadData<LocalRoleData>(std::string(ConstClass::BodyDir) +
                                                                           "/" + f.name);
        if (!record) {
            // Kept on disk as it is: it may be a newer game's file or one a fix can still read.
            engine::Log::Warning("room: character file " + f.name + " could not be read; it is not listed");
            continue;
        }
        // The number in the name is the one the file answers to (renaming and deleting use it).
        record->SaveNameID = f.number;
        // The number has to be in the record by this point, because the cell's constructor draws
        // the preview at once and looks up the item colours by it. Cells are added to parent in
        // list order.
        cells.push_back(RoomGridBodyItem::Make(cellTpl->Instantiate(&parent), std::move(*record)));
    }
    return cells;
}
