// convert.cpp -- the pixel converters and their selection
//
// Every converter is a straight loop: a block path of SSE2 (present on every
// x86-64 processor) over whole blocks, then a per-pixel tail that packs the
// same way. Loads and stores are unaligned, so rows may start anywhere.
#include "display/convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// ---- per-pixel packing, shared by the tails ----

inline uint32_t bgr_word(uint32_t p) {
    return (p & 0xFF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
}
inline uint16_t rgb565_word(uint32_t p) {
    return uint16_t(((p >> 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 3) & 0x001Fu));
}
inline uint16_t bgr565_word(uint32_t p) {
    return uint16_t(((p << 8) & 0xF800u) | ((p >> 5) & 0x07E0u) | ((p >> 19) & 0x001Fu));
}
inline uint16_t rgb555_word(uint32_t p) {
    return uint16_t(((p >> 9) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 3) & 0x001Fu));
}
inline uint16_t bgr555_word(uint32_t p) {
    return uint16_t(((p << 7) & 0x7C00u) | ((p >> 6) & 0x03E0u) | ((p >> 19) & 0x001Fu));
}

inline uint32_t load_pixel(const uint32_t* source, int i) {
    uint32_t p;
    std::memcpy(&p, source + i, 4);
    return p;
}
inline void store16(uint8_t* destination, uint16_t word) { std::memcpy(destination, &word, 2); }

#if defined(__SSE2__)

// ---- SSE2 lanes: four pixels per register ----

inline __m128i load4(const uint32_t* source) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}
inline void store(uint8_t* destination, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v);
}
inline __m128i mask(uint32_t m) { return _mm_set1_epi32(int(m)); }

inline __m128i bgr_lanes(__m128i p) {
    return _mm_or_si128(_mm_or_si128(_mm_and_si128(p, mask(0xFF00)),
                                     _mm_and_si128(_mm_srli_epi32(p, 16), mask(0xFF))),
                        _mm_and_si128(_mm_slli_epi32(p, 16), mask(0xFF0000)));
}

// Four pixels whose top bytes are zero, squeezed into the low 12 bytes.
inline __m128i pack12(__m128i p) {
    // Two pixels per 64-bit lane: the high one moves down next to the low one.
    const __m128i low_word = _mm_set_epi32(0, -1, 0, -1);
    __m128i pairs = _mm_or_si128(_mm_and_si128(p, low_word),
                                 _mm_slli_epi64(_mm_srli_epi64(p, 32), 24));
    // The upper lane's six bytes follow the lower lane's six.
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// Sixteen pixels of 24 bits (top bytes already zero) as three 16-byte stores.
inline void store48(uint8_t* destination, __m128i a, __m128i b, __m128i c, __m128i d) {
    __m128i g0 = pack12(a), g1 = pack12(b), g2 = pack12(c), g3 = pack12(d);
    store(destination, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
    store(destination + 16, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
    store(destination + 32, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
}

// Narrows two registers of 16-bit values held in 32-bit lanes to eight words.
// The signed pack saturates, so each lane is sign-extended from bit 15 first.
inline __m128i narrow(__m128i a, __m128i b) {
    return _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(a, 16), 16),
                           _mm_srai_epi32(_mm_slli_epi32(b, 16), 16));
}

struct Rgb565 {
    static __m128i lanes(__m128i p) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 8), mask(0xF800)),
                                         _mm_and_si128(_mm_srli_epi32(p, 5), mask(0x07E0))),
                            _mm_and_si128(_mm_srli_epi32(p, 3), mask(0x001F)));
    }
    static uint16_t word(uint32_t p) { return rgb565_word(p); }
};
struct Bgr565 {
    static __m128i lanes(__m128i p) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi32(p, 8), mask(0xF800)),
                                         _mm_and_si128(_mm_srli_epi32(p, 5), mask(0x07E0))),
                            _mm_and_si128(_mm_srli_epi32(p, 19), mask(0x001F)));
    }
    static uint16_t word(uint32_t p) { return bgr565_word(p); }
};
struct Rgb555 {
    static __m128i lanes(__m128i p) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_srli_epi32(p, 9), mask(0x7C00)),
                                         _mm_and_si128(_mm_srli_epi32(p, 6), mask(0x03E0))),
                            _mm_and_si128(_mm_srli_epi32(p, 3), mask(0x001F)));
    }
    static uint16_t word(uint32_t p) { return rgb555_word(p); }
};
struct Bgr555 {
    static __m128i lanes(__m128i p) {
        return _mm_or_si128(_mm_or_si128(_mm_and_si128(_mm_slli_epi32(p, 7), mask(0x7C00)),
                                         _mm_and_si128(_mm_srli_epi32(p, 6), mask(0x03E0))),
                            _mm_and_si128(_mm_srli_epi32(p, 19), mask(0x001F)));
    }
    static uint16_t word(uint32_t p) { return bgr555_word(p); }
};

// Sixteen-bit formats: blocks of eight pixels, one 16-byte store each.
template <class Format>
void convert16(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
    for (; i + 8 <= count; i += 8)
        store(destination + 2 * i,
              narrow(Format::lanes(load4(source + i)), Format::lanes(load4(source + i + 4))));
    for (; i < count; ++i) store16(destination + 2 * i, Format::word(load_pixel(source, i)));
}

#else  // no SSE2: the per-pixel paths alone

struct Rgb565 { static uint16_t word(uint32_t p) { return rgb565_word(p); } };
struct Bgr565 { static uint16_t word(uint32_t p) { return bgr565_word(p); } };
struct Rgb555 { static uint16_t word(uint32_t p) { return rgb555_word(p); } };
struct Bgr555 { static uint16_t word(uint32_t p) { return bgr555_word(p); } };

template <class Format>
void convert16(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i) store16(destination + 2 * i, Format::word(load_pixel(source, i)));
}

#endif

}  // namespace

// ---- 32 bits ----

void convert_xrgb32(const uint32_t* source, uint8_t* destination, int count) {
    // The frame already has the surface's layout: the C library's copy is the
    // fastest block path this processor has.
    if (count > 0) std::memcpy(destination, source, size_t(count) * 4);
}

void convert_xbgr32(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 8 <= count; i += 8) {
        store(destination + 4 * i, bgr_lanes(load4(source + i)));
        store(destination + 4 * i + 16, bgr_lanes(load4(source + i + 4)));
    }
#endif
    for (; i < count; ++i) {
        uint32_t word = bgr_word(load_pixel(source, i));
        std::memcpy(destination + 4 * i, &word, 4);
    }
}

// ---- 24 bits ----

void convert_rgb24(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i rgb = mask(0x00FFFFFF);
    for (; i + 16 <= count; i += 16)
        store48(destination + 3 * i, _mm_and_si128(load4(source + i), rgb),
                _mm_and_si128(load4(source + i + 4), rgb), _mm_and_si128(load4(source + i + 8), rgb),
                _mm_and_si128(load4(source + i + 12), rgb));
#endif
    for (; i < count; ++i) std::memcpy(destination + 3 * i, source + i, 3);
}

void convert_bgr24(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
#if defined(__SSE2__)
    for (; i + 16 <= count; i += 16)
        store48(destination + 3 * i, bgr_lanes(load4(source + i)), bgr_lanes(load4(source + i + 4)),
                bgr_lanes(load4(source + i + 8)), bgr_lanes(load4(source + i + 12)));
#endif
    for (; i < count; ++i) {
        uint32_t word = bgr_word(load_pixel(source, i));
        std::memcpy(destination + 3 * i, &word, 3);
    }
}

// ---- 16 bits ----

void convert_rgb565(const uint32_t* source, uint8_t* destination, int count) {
    convert16<Rgb565>(source, destination, count);
}
void convert_bgr565(const uint32_t* source, uint8_t* destination, int count) {
    convert16<Bgr565>(source, destination, count);
}
void convert_rgb555(const uint32_t* source, uint8_t* destination, int count) {
    convert16<Rgb555>(source, destination, count);
}
void convert_bgr555(const uint32_t* source, uint8_t* destination, int count) {
    convert16<Bgr555>(source, destination, count);
}

// ---- selection ----

namespace {
struct ConverterRow {
    int bit_count;
    unsigned red_mask, green_mask, blue_mask;
    PixelConverter converter;
};
constexpr ConverterRow converter_table[] = {
    {32, 0xFF0000, 0xFF00, 0xFF, convert_xrgb32}, {32, 0xFF, 0xFF00, 0xFF0000, convert_xbgr32},
    {24, 0xFF0000, 0xFF00, 0xFF, convert_rgb24},  {24, 0xFF, 0xFF00, 0xFF0000, convert_bgr24},
    {16, 0xF800, 0x7E0, 0x1F, convert_rgb565},    {16, 0x1F, 0x7E0, 0xF800, convert_bgr565},
    {16, 0x7C00, 0x3E0, 0x1F, convert_rgb555},    {16, 0x1F, 0x3E0, 0x7C00, convert_bgr555},
};
}  // namespace

PixelConverter select_converter(int bit_count, unsigned red_mask, unsigned green_mask,
                                unsigned blue_mask) {
    for (const ConverterRow& row : converter_table)
        if (row.bit_count == bit_count && row.red_mask == red_mask &&
            row.green_mask == green_mask && row.blue_mask == blue_mask)
            return row.converter;
    return nullptr;
}
