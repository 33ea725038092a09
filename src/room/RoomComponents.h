#pragma once
// Registers the room's components and installs what the room offers other screens.
void RegisterRoomComponents();
