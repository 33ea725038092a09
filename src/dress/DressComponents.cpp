/*
 * Installs the dress code into the rest of the program: component types go into the registry under
 * their names, and other screens get their ways in through static hooks. The hooks look up the
 * screen, the character and the registry when they are called, so installing them needs none of
 * these to exist yet.
 */
#include "dress/DressComponents.h"

#include "book/BookPanel.h"
#include "dress/ColorPanel.h"
#include "dress/CustomColor.h"
#include "dress/DressData.h"
#include "dress/DressItemMgr.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "dress/RoleItem.h"
#include "engine/Template.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"
#include "shell/StartPanel.h"

void RegisterDressComponents() {
    auto& registry = engine::ComponentRegistry::Instance();
    registry.Register<DressRole>("DressRole");
    registry.Register<RoleItem>("RoleItem");
    registry.Register<ColorPanel>("ColorPanel");
    registry.Register<CustomColor>("CustomColor");
    GameLanuch::sceneResets["DressData"] = [] { DressData::ResetInstance(); };
    StartPanel::onStart = [] { PanelController::Instance().Open<DressPanel>({DressOpenType::Create}); };
    DressPanel::openBookScreen = [] { PanelController::Instance().Open<BookPanel>(); };
    // The entries are matched by position, so their order must stay that of the fields in
    // dressHooks. The last gives the frames to wait, 0 without a dress screen.
    BookPanel::dressHooks = {
        [] { DressItemMgr::Instance().ClearAll(false); },
        [](int bookID) {
            if (DressRole::_instance) DressRole::_instance->CreateByBook(bookID);
            // One undo step takes the suit off again.
            if (DressPanel::_instance) DressPanel::_instance->NoteChange();
        },
        [](int bookID) {
            PanelController::Instance().Open<DressPanel>({DressOpenType::Suit, bookID});
        },
        [] { return DressPanel::_instance ? DressPanel::_instance->StopChanges() : 0; },
    };
}
