#include "dress/RoleItem.h"

#include "assets/LoaderManager.h"
#include "dress/DressData.h"
#include "dress/DressRole.h"
#include "engine/Graphic.h"
#include "engine/Node.h"
#include "engine/Resources.h"

namespace {
// A zero wait would let a row without frame times or delay spin inside one frame; such a row
// shows one picture per frame instead.
engine::Routine Wait(float seconds) {
    if (seconds > 0)
        co_await engine::Seconds(seconds);
    else
        co_await engine::NextFrame();
}
}  // namespace

std::vector<std::string> RoleItem::FrameNames(const DressJsonObject& row) {
    std::vector<std::string> names;
    if (row.aminType != AnimType::Restar && row.aminType != AnimType::Yoyo) return names;
    auto name = [&](int k) {
        return k == 0 ? std::to_string(row.ID) : std::to_string(row.ID) + "_" + std::to_string(k);
    };
    for (int k = 0; k < row.num_frames; ++k) names.push_back(name(k));
    if (row.aminType == AnimType::Yoyo)
        for (int k = row.num_frames - 2; k >= 0; --k) names.push_back(name(k));
    return names;
}

engine::Image* RoleItem::Picture() {
    if (!image && node()) image = node()->GetComponent<engine::Image>();
    return image.Get();
}

void RoleItem::Awake() {
    Picture();
}

void RoleItem::SetSprite(std::shared_ptr<engine::Sprite> sprite) {
    engine::Image* picture = Picture();
    if (!sprite || !picture) return;
    picture->SetSprite(std::move(sprite));
    picture->SetEnabled(true);
    picture->SetNativeSize();
}

void RoleItem::Retarget(const DressJsonObject& row) {
    const bool sameFrames = row.ID == m_table.ID;
    m_table = row;
    if (!started() || sameFrames) return;
    StopRoutine(kAnimRoutine);
    frameIndex = 0;
    frameStrArr = FrameNames(m_table);
    if (!frameStrArr.empty()) anim_ = StartRoutine(PlayFrameAnim(), kAnimRoutine);
}

void RoleItem::Start() {
    frameStrArr = FrameNames(m_table);
    if (!frameStrArr.empty()) anim_ = StartRoutine(PlayFrameAnim(), kAnimRoutine);
}

engine::Routine RoleItem::PlayFrameAnim() {
    for (;;) {
        int loops = m_table.loop_Sum;
        while (loops > 0) {
            while (frameIndex < static_cast<int>(frameStrArr.size())) {
                std::shared_ptr<engine::Sprite> frame;
                if (ILoader* loader = LoaderManager::Instance().loader.get()) {
                    // In a browser a frame may still be on its way: the animation goes on without
                    // it and shows it once it has arrived.
                    try {
                        frame = loader->LoadFrameImgSprite(m_table.BigEquipTypeID, frameStrArr[frameIndex]);
                    } catch (const std::exception&) {
                        if (!engine::Resources::Arriving(DressRole::kWornArt)) throw;
                    }
                }
                if (engine::Image* picture = Picture()) {
                    // A missing frame shows nothing rather than a blank rectangle.
                    picture->SetEnabled(frame != nullptr);
                    picture->SetSprite(std::move(frame));
                }
                ++frameIndex;
                co_await Wait(m_table.tim_frames);
            }
            frameIndex = 0;
            --loops;
        }
        co_await Wait(m_table.tim_Delay);
    }
}

void RoleItem::OnDestroy() {
    StopRoutine(kAnimRoutine);
    // The registry may already be gone with its screen; then there is nothing to unregister.
    if (!DressData::HasInstance()) return;
    auto& dict = DressData::Instance().RoleItemDict();
    auto it = dict.find(m_table.ID);
    // Only our own entry: a newer layer object may show the same item by now.
    if (it != dict.end() && it->second == this) dict.erase(it);
}
