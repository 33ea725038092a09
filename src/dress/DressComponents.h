#pragma once
// Registers the character's behaviours (DressRole, RoleItem) by type name for the templates, and
// drops the dress registry before a scene reload.
void RegisterDressComponents();
