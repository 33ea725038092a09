/*
 * Maps a layer to its root's fixed text; a value cast from outside the enum comes back as
 * "Canvas".
 */
#include "shell/PanelOrder.h"

const char* PanelOrderName(PanelOrder order) {
    switch (order) {
        case PanelOrder::Canvas:
            return "Canvas";
        case PanelOrder::CanvasEffect:
            return "CanvasEffect";
        case PanelOrder::CanvasWindows:
            return "CanvasWindows";
        case PanelOrder::CanvasTips:
            return "CanvasTips";
    }
    return "Canvas";
}
