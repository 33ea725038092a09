#pragma once
// The thank-you window shown when the player comes back from the store page; its content is the
// template's, and its one button closes it. The clothing a rating would add is everyone's from the
// start, so opening it stores nothing.
#include "shell/PanelBase.h"

class RateAwardPanel : public PanelBase {
public:
    static const char* Name() { return "RateAwardPanel"; }
    void OnInit() override;
    void Inited() override;
};
