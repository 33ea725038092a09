/*
 * Sets up the thank-you window and closes it from its button, whose handler does nothing once the
 * panel is gone.
 */
#include "book/RateAwardPanel.h"

#include "engine/Node.h"
#include "engine/Selectable.h"

void RateAwardPanel::OnInit() {
    PanelPath = "Windows/RateAwardPanel";
    panelOrder = PanelOrder::CanvasTips;
}

void RateAwardPanel::Inited() {
    engine::Weak<RateAwardPanel> self = this;
    OnClickEventForButton(panelTransform->Get("YesButton").GetComponent<engine::Button>(), [self] {
        if (RateAwardPanel* p = self.Get()) p->Close();
    });
}
