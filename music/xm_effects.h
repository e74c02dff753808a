// xm_effects.h -- the effect letters the engine plays, for the tools that
// write or read patterns (songgen's song source)
//
// A pattern stores an effect as a number; trackers show it as a letter,
// 0-9 for 0..9 and A-Z for 10..35. The engine plays the effects whose
// letters are listed here (music/xm_replay.cpp names each one); a new effect
// in the engine adds its letter here, and the song source takes it at once.
#pragma once

inline constexpr char xm_effect_letters[] = "0123456789ABCDEFGHKLPRTX";

// The number a pattern stores for an effect letter (upper case), or -1 for
// a character that is no effect the engine plays.
constexpr int xm_effect_number(char letter) {
    for (const char* p = xm_effect_letters; *p != 0; ++p)
        if (*p == letter) return letter <= '9' ? letter - '0' : 10 + (letter - 'A');
    return -1;
}
