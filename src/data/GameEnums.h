/*
 * Fixes the number behind each enumerator, so renumbering one changes what stored data means.
 * BigEquipType and RoomMoveType start at 1, so a value-initialised field of either holds 0 and
 * matches no enumerator.
 */
#pragma once
// The game's enums, carried as 32-bit numbers in tables and save files.
#include <cstdint>

enum class BigEquipType : int32_t {
    Body = 1,
    FrontHair = 2,
    BackHair = 3,
    Eye = 4,
    Brow = 5,
    Mouth = 6,
    Waistcoat = 7,
    Coat = 8,
    Trosers = 9,
    Skirt = 10,
    Dress = 11,
    Sock = 12,
    Shoes = 13,
    FaceDress = 14,
    HeadDress = 15,
    Package = 16,
    Wing = 17,
    Neck = 18,
};

enum class RoomMoveType : int32_t { Body = 1, Bg = 2, Decorate = 3, Chat = 4, Word = 5 };

enum class DressOpenType : int32_t { Create = 0, Edit = 1, Suit = 2 };

enum class AnimType : int32_t { None = 0, Restar = 1, Yoyo = 2 };

enum class SuitType : int32_t { Suit = 0, Dress = 1, Room = 2 };
