#pragma once
// The desktop demo network's full-screen advert, drawn by the game when the network asks for one:
// a countdown, a close button and an unmistakable "demo advert" look. A rewarded video pays out
// when its countdown has run out; closing it earlier forfeits the reward.
#include <string>

#include "engine/Object.h"
#include "shell/PanelBase.h"

namespace engine {
class Text;
}

class DemoAdvertPanel : public PanelBase {
public:
    static const char* Name() { return "DemoAdvertPanel"; }

    // Registers the native method the demo network calls to show an advert.
    static void RegisterNatives();
    // Shows the advert `id` of type `adsType` for `seconds`; with `closeAfter` > 0 it closes by itself
    // at that time, as a player who skips it would.
    static void Show(const std::string& id, const std::string& adsType, int seconds, int closeAfter);

    void OnInit() override;
    void Inited() override;
    // Arguments: id, advert type, seconds, seconds after which it closes by itself (0: never).
    void OnShow(const std::vector<std::any>& para) override;
    void Update() override;

    // What the close button does: the network hears that the player closed the advert.
    void CloseAdvert();

    const std::string& advertId() const { return id_; }
    float remaining() const { return remaining_; }

private:
    void Refresh();
    std::string id_, type_;
    float remaining_ = 0, elapsed_ = 0;
    int closeAfter_ = 0;
    bool watched_ = false, open_ = false;
    engine::Weak<engine::Text> countdown_, kind_;
};
