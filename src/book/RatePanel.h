#pragma once
// A window class without content of its own: kept so a rating prompt has its name to grow into.
#include "shell/PanelBase.h"

class RatePanel : public PanelBase {
public:
    static const char* Name() { return "RatePanel"; }
};
