#pragma once
// Registers the game's behaviours by type name so templates and the scene can carry them.
void RegisterShellComponents();
