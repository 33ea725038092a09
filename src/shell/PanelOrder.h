#pragma once
// The four UI layers a panel can sit on, and what closing a panel does with it.
#include <cstdint>

// Later layers draw on top: full screens, effects, dialog windows, then tips (the loading screen,
// toasts and the touch particle).
enum class PanelOrder : int32_t { Canvas = 0, CanvasEffect = 1, CanvasWindows = 2, CanvasTips = 3 };

enum class CacheType : int32_t {
    Always = 0,    // hide and keep for ever
    Cache = 1,     // hide, keep, destroy 5 seconds later unless reopened
    RealTime = 2,  // destroy at once
};

// Name of the layer root under "CanvasRoot".
const char* PanelOrderName(PanelOrder order);
