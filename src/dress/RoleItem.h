#pragma once
// One layer object of a composed character: shows one worn item's picture and plays its frame
// animation. The dress screen's composer and the room's saved characters both use it.
#include <string>
#include <vector>

#include "data/JsonRecords.h"
#include "engine/Behaviour.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/Texture.h"

namespace engine {
class Image;
}

class RoleItem : public engine::Behaviour {
public:
    DressJsonObject m_table;
    engine::Weak<engine::Image> image;
    std::vector<std::string> frameStrArr;
    int frameIndex = 0;

    static constexpr const char* kAnimRoutine = "PlayFrameAnim";

    // Shows `sprite` at its native size; nothing (a missing picture) leaves the current one.
    void SetSprite(std::shared_ptr<engine::Sprite> sprite);
    // The object now shows `row`. One that has already started plays the new row's frames from
    // the first, not the frames of the item it showed before.
    void Retarget(const DressJsonObject& row);
    engine::Routine PlayFrameAnim();

    // The frame names of an animated row: "305", "305_1", "305_2" for Restar with 3 frames, and
    // back down again to "305" for Yoyo. Empty for rows that do not animate.
    static std::vector<std::string> FrameNames(const DressJsonObject& row);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;

private:
    engine::Image* Picture();
    engine::RoutineHandle anim_;
};
