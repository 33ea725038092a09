#pragma once
// Registers the reward windows' hooks: the rate-award window the launch component opens when the
// player returns from the store page.
void RegisterBookComponents();
