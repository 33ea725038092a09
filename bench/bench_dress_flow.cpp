// The dress screen opened on a saved character, as the room opens it to edit one: the screen comes
// up behind the loading screen, and the frame timed is the first one the player sees of it (the
// frame in which the loading screen goes). In one process, rounds that alternate the characters:
//   - a 20-layer character (the first item of every category of the shipped catalogue, one layer
//     each, and the last item of two categories moved to layers of their own; with their hair
//     lights and hand line);
//   - the same character with every item it can colour in a colour of its palette;
//   - a one-layer character (the body alone);
// and, on the screen opened on the 20-layer character, a plain item click (the coat swapped) to
// the frame that shows it; then the room opened with the three characters in it (and in its list).
// Prints the medians of the rounds on one line:
//   "all_ms A coloured_ms C one_ms O click_ms K open_all_ms T open_one_ms U room_ms R open_room_ms S"
// (first frames seen; the click; the time from the opening to its first frame seen).
//
//   bench_dress_flow [rounds]        (pin it: taskset -c 6,7; bench/dress_flow_compare.sh runs it)
#include <SDL.h>
#include <unistd.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchWorld.h"
#include "GameUiRoot.h"
#include "assets/AtlasLoader.h"
#include "assets/LoaderManager.h"
#include "core/RoutineHost.h"
#include "data/CommonData.h"
#include "data/ConstClass.h"
#include "data/GameData.h"
#include "data/LocalDataManager.h"
#include "data/LocalRoleData.h"
#include "data/LocalRoomData.h"
#include "data/RoleColors.h"
#include "dress/DressComponents.h"
#include "dress/DressData.h"
#include "dress/DressItemMgr.h"
#include "dress/DressPanel.h"
#include "dress/DressRole.h"
#include "engine/Behaviour.h"
#include "engine/Device.h"
#include "engine/Engine.h"
#include "platform/DataFolder.h"
#include "room/RoomComponents.h"
#include "room/RoomPanel.h"
#include "shell/LoadingPanel.h"
#include "shell/PanelController.h"
#include "shell/StartPanel.h"

namespace {
using Clock = std::chrono::steady_clock;

using Host = benchworld::QueueHost;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

using benchworld::Median;

bool Up(const char* name) {
    PanelBase* p = PanelController::Instance().Find(name);
    return p && !p->isCaching;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    const auto dir = benchworld::FreshDataFolder("flow");
    RegisterDressComponents();
    RegisterRoomComponents();
    auto eng = std::make_unique<engine::Engine>(engine::EngineConfig::Headless(720, 1280, WARDROBE_RES_DIR));
    if (!eng->Ok()) {
        std::fprintf(stderr, "engine: %s\n", eng->InitError().c_str());
        return 1;
    }
    gameui::BuildUiRoot(*eng);
    Host* host = eng->SceneRoot().CreateChild("Host")->AddComponent<Host>();
    RoutineHost::Set(host);

    // The outfit: the first still item of every category, and two extra rows on layers of their own.
    CommonData& common = CommonData::Instance();
    auto& table = common.DressTableData();
    std::map<BigEquipType, std::vector<int>> items;
    for (int id : common.DressTableOrder) {
        const DressJsonObject& row = table.at(id);
        if (id != common.DressPath.at(static_cast<int>(row.BigEquipTypeID)).DeleteID &&
            row.aminType == AnimType::None)
            items[row.BigEquipTypeID].push_back(id);
    }
    std::vector<int> outfit;
    for (auto& [category, ids] : items) outfit.push_back(ids.front());
    // Two more: the last item of two categories moved to a slot and a layer of its own.
    int slot = 1001;
    for (BigEquipType c : {BigEquipType::Neck, BigEquipType::FaceDress}) {
        DressJsonObject& row = table.at(items[c].back());
        row.SmallEquipType = static_cast<int16_t>(slot++);
        row.layerIndex01 = static_cast<int16_t>(row.layerIndex01 + 1);
        outfit.push_back(row.ID);
    }
    const int coatFrom = items[BigEquipType::Coat].front(), coatTo = items[BigEquipType::Coat].back();
    const int body = items[BigEquipType::Body].front();

    // Records 1 (20 layers), 2 (the same in colours) and 3 (the body alone).
    for (int n = 1; n <= 3; ++n) {
        LocalRoleData r;
        r.SaveNameID = n;
        r.BodyColor = 1;
        r.HairColor = "D96E9A";
        r.NickName = "c" + std::to_string(n);
        if (n == 3)
            r.RoleDataIDList().Add(body);
        else
            for (int id : outfit) r.RoleDataIDList().Add(id);
        if (!LocalDataManager::Instance().SaveData(r, "/BodyDir/BodySave_")) {
            std::fprintf(stderr, "cannot write record %d\n", n);
            return 1;
        }
        if (n == 2) {
            ItemColors colours;
            for (int id : outfit)
                if (DressRole::Recolourable(table.at(id))) {
                    const auto palette = DressRole::Palette(table.at(id));
                    if (!palette.empty()) colours[id] = palette[static_cast<size_t>(id) % palette.size()];
                }
            RoleColors::Write(2, colours);
        }
    }

    // The room, with the three characters in it.
    {
        LocalRoomData room;
        room.SaveNameID = common.GameData().CurrentRoom();
        room.BGID = common.GetGlobalInt("DefaultBGID");
        for (int n = 1; n <= 3; ++n) {
            LocalRoomDataItem item;
            item.type = RoomMoveType::Body;
            item.SaveNameID = n;
            item.posX = -250.f + 250.f * static_cast<float>(n - 1);
            room.localRoomDataItems->Add(item);
        }
        if (!LocalDataManager::Instance().SaveData(room, ConstClass::RoomSave)) {
            std::fprintf(stderr, "cannot write the room\n");
            return 1;
        }
    }

    // The start screen first, as the game shows it.
    PanelController::Instance().Open<StartPanel>();
    for (int i = 0; i < 5; ++i) eng->RunFrame();

    // Opens the dress screen on record `n` and runs frames until the loading screen has gone;
    // returns the time of that frame and of the whole opening.
    auto open = [&](int n, double& whole) {
        const auto t0 = Clock::now();
        PanelController::Instance().Open<DressPanel>({std::any(DressOpenType::Edit), std::any(n)});
        for (int f = 0; f < 600; ++f) {
            const auto a = Clock::now();
            eng->RunFrame();
            const auto b = Clock::now();
            if (Up(DressPanel::Name()) && !Up(LoadingPanel::Name())) {
                whole = Ms(b - t0);
                return Ms(b - a);
            }
        }
        whole = -1;
        return -1.0;
    };
    auto leave = [&] {
        PanelController::Instance().Close(DressPanel::Name());
        for (int i = 0; i < 3; ++i) eng->RunFrame();
    };

    std::map<int, std::vector<double>> first, whole;
    std::vector<double> click;
    bool to = true;
    // Round 0 warms up: the screen's own art decoded once, as by the player's earlier visit.
    for (int round = 0; round <= rounds; ++round) {
        for (int k = 0; k < 3; ++k) {
            const int n = 1 + (round + k) % 3;
            double t = 0;
            const double f = open(n, t);
            if (f < 0 || !DressRole::_instance) {
                std::fprintf(stderr, "the dress screen did not open on character %d\n", n);
                return 1;
            }
            const size_t worn = DressRole::_instance->WornIds().size();
            if (worn != (n == 3 ? 1 : outfit.size())) {
                std::fprintf(stderr, "character %d came back with %zu layers\n", n, worn);
                return 1;
            }
            if (round > 0) {
                first[n].push_back(f);
                whole[n].push_back(t);
            }
            for (int i = 0; i < 5; ++i) eng->RunFrame();
            if (n == 1 && round > 0)
                for (int c = 0; c < 2; ++c) {
                    const int id = to ? coatTo : coatFrom;
                    to = !to;
                    const auto a = Clock::now();
                    host->queued.push_back([id] {
                        DressItemMgr::Instance().OnClickDressItem(DressData::Instance().GridItem(id));
                    });
                    eng->RunFrame();
                    eng->RunFrame();
                    click.push_back(Ms(Clock::now() - a));
                    const auto ids = DressRole::_instance->WornIds();
                    if (std::find(ids.begin(), ids.end(), id) == ids.end()) {
                        std::fprintf(stderr, "the click did not put item %d on\n", id);
                        return 1;
                    }
                }
            leave();
        }
    }
    // The room opened with its characters, as the dress screen opens it after a save.
    std::vector<double> roomFirst, roomWhole;
    for (int round = 0; round <= rounds; ++round) {
        const auto t0 = Clock::now();
        PanelController::Instance().Open<RoomPanel>();
        double f = -1;
        for (int i = 0; i < 600 && f < 0; ++i) {
            const auto a = Clock::now();
            eng->RunFrame();
            if (Up(RoomPanel::Name()) && !Up(LoadingPanel::Name())) f = Ms(Clock::now() - a);
        }
        if (f < 0) {
            std::fprintf(stderr, "the room did not open\n");
            return 1;
        }
        {
            PanelBase* room = PanelController::Instance().Find(RoomPanel::Name());
            engine::Node* content =
                room && room->panelTransform ? room->panelTransform->Find("Content") : nullptr;
            for (int n = 1; n <= 3; ++n)
                if (!content || !content->Find("RoomRole_" + std::to_string(n))) {
                    std::fprintf(stderr, "the room does not show character %d\n", n);
                    return 1;
                }
        }
        if (round > 0) {
            roomFirst.push_back(f);
            roomWhole.push_back(Ms(Clock::now() - t0));
        }
        for (int i = 0; i < 5; ++i) eng->RunFrame();
        PanelController::Instance().Close(RoomPanel::Name());
        for (int i = 0; i < 3; ++i) eng->RunFrame();
    }
    std::printf(
        "all_ms %.3f coloured_ms %.3f one_ms %.3f click_ms %.3f open_all_ms %.3f open_one_ms %.3f room_ms "
        "%.3f "
        "open_room_ms %.3f\n",
        Median(first[1]), Median(first[2]), Median(first[3]), Median(click), Median(whole[1]),
        Median(whole[3]), Median(roomFirst), Median(roomWhole));
    std::fflush(stdout);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    std::_Exit(0);  // the figures are out; tearing the screens down measures nothing
}
