// xm_fuzz.cpp -- libFuzzer target: any bytes either load or fail, and a song
// that loads renders its first 64 blocks without a fault
//
// The offline renderer loads the input from memory exactly as the player loads
// a module, so everything the loader and the engine do with a hostile module
// runs here under the address and undefined-behaviour sanitizers.
#include <cstddef>
#include <cstdint>

#include "music/xm_offline.h"

namespace {
constexpr int blocks_per_input = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (xm_offline_open(data, size) == 1) {
        for (int i = 0; i < blocks_per_input; ++i) xm_offline_render_block();
        xm_offline_close();
    }
    return 0;
}
