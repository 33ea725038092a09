/*
 * Connects the launch component's rate-award hook to opening the RateAwardPanel window.
 */
#include "book/BookComponents.h"

#include "book/RateAwardPanel.h"
#include "shell/GameLanuch.h"
#include "shell/PanelController.h"

void RegisterBookComponents() {
    GameLanuch::openRateAward = [] { PanelController::Instance().Open<RateAwardPanel>(); };
}
