// convert.cpp -- the pixel converters and their selection
//
// Every converter is a straight loop: block paths over whole blocks, then a
// per-pixel tail that packs the same way. SSE2 is on every x86-64 processor;
// the byte shuffles of SSSE3 and the wide registers of AVX2 are used where
// the processor has them, asked once at start. Loads and stores are
// unaligned, so rows may start anywhere.
#include "display/convert.h"

#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace {

// ---- per-pixel packing, shared by the tails ----

inline uint32_t bgr_word(uint32_t p) { return (p & 0xFF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16); }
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

// ---- the instruction sets beyond SSE2, asked once ----

struct InstructionSets {
    bool ssse3, avx2;
};
InstructionSets detect() {
    __builtin_cpu_init();
    return {__builtin_cpu_supports("ssse3") != 0, __builtin_cpu_supports("avx2") != 0};
}
const InstructionSets available = detect();
InstructionSets in_use = available;

// ---- SSE2: four pixels per register ----

inline __m128i load4(const uint32_t* source) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
}
inline void store(uint8_t* destination, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(destination), v);
}
inline __m128i mask(uint32_t m) { return _mm_set1_epi32(int(m)); }

inline __m128i bgr_lanes(__m128i p) {
    return _mm_or_si128(
        _mm_or_si128(_mm_and_si128(p, mask(0xFF00)), _mm_and_si128(_mm_srli_epi32(p, 16), mask(0xFF))),
        _mm_and_si128(_mm_slli_epi32(p, 16), mask(0xFF0000)));
}

// Four pixels whose top bytes are zero, squeezed into the low 12 bytes.
inline __m128i pack12(__m128i p) {
    // Two pixels per 64-bit lane: the high one moves down next to the low one.
    const __m128i low_word = _mm_set_epi32(0, -1, 0, -1);
    __m128i pairs = _mm_or_si128(_mm_and_si128(p, low_word), _mm_slli_epi64(_mm_srli_epi64(p, 32), 24));
    // The upper lane's six bytes follow the lower lane's six.
    return _mm_or_si128(_mm_move_epi64(pairs), _mm_slli_si128(_mm_srli_si128(pairs, 8), 6));
}

// Four groups of 12 bytes (in the low bytes of each register) as 48 bytes.
inline void store48(uint8_t* destination, __m128i g0, __m128i g1, __m128i g2, __m128i g3) {
    store(destination, _mm_or_si128(g0, _mm_slli_si128(g1, 12)));
    store(destination + 16, _mm_or_si128(_mm_srli_si128(g1, 4), _mm_slli_si128(g2, 8)));
    store(destination + 32, _mm_or_si128(_mm_srli_si128(g2, 8), _mm_slli_si128(g3, 4)));
}

// The 16-bit formats in one multiply-add: the two channels that need moving
// (red and blue, masked to their top five bits) sit in the two 16-bit halves
// of each lane, and one pmaddwd scales each into place and adds them; green,
// masked, is or-ed in; a final right shift leaves the word in bits 0..15.
// The shift and the sign extension that the signed narrowing needs are done
// together: left by 16 - shift, then arithmetically right by 16.
struct Format16 {
    uint32_t green_mask;
    int16_t blue_factor, red_factor;
    int shift;
};
constexpr Format16 rgb565_format{0xFC00, 4, 0x2000, 5};
constexpr Format16 bgr565_format{0xFC00, 0x2000, 4, 5};
constexpr Format16 rgb555_format{0xF800, 8, 0x2000, 6};
constexpr Format16 bgr555_format{0xF800, 0x2000, 8, 6};

template <const Format16& F>
inline __m128i words_sse2(__m128i p) {
    __m128i red_blue = _mm_and_si128(p, mask(0x00F800F8));
    __m128i placed = _mm_madd_epi16(
        red_blue, _mm_set1_epi32(int(uint32_t(uint16_t(F.red_factor)) << 16 | uint16_t(F.blue_factor))));
    __m128i word = _mm_or_si128(placed, _mm_and_si128(p, mask(F.green_mask)));
    return _mm_srai_epi32(_mm_slli_epi32(word, 16 - F.shift), 16);
}

// ---- SSSE3: byte shuffles for the 24-bit and swapped 32-bit formats ----

__attribute__((target("ssse3"))) void rgb24_ssse3(const uint32_t* source, uint8_t* destination, int blocks,
                                                  bool swap) {
    // Bytes 0-2 of each pixel (B, G, R), or 2, 1, 0 (R, G, B); -1 gives zero.
    const __m128i keep = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1);
    const __m128i swapped = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    const __m128i order = swap ? swapped : keep;
    for (int b = 0; b < blocks; ++b, source += 16, destination += 48)
        store48(destination, _mm_shuffle_epi8(load4(source), order),
                _mm_shuffle_epi8(load4(source + 4), order), _mm_shuffle_epi8(load4(source + 8), order),
                _mm_shuffle_epi8(load4(source + 12), order));
}

__attribute__((target("ssse3"))) void xbgr32_ssse3(const uint32_t* source, uint8_t* destination, int blocks) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 6, 5, 4, -1, 10, 9, 8, -1, 14, 13, 12, -1);
    for (int b = 0; b < blocks; ++b, source += 8, destination += 32) {
        store(destination, _mm_shuffle_epi8(load4(source), order));
        store(destination + 16, _mm_shuffle_epi8(load4(source + 4), order));
    }
}

// ---- AVX2: eight pixels per register for the 16-bit formats ----

template <const Format16& F>
__attribute__((target("avx2"))) inline __m256i words8_avx2(const uint32_t* source) {
    __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
    __m256i placed = _mm256_madd_epi16(
        _mm256_and_si256(p, _mm256_set1_epi32(0x00F800F8)),
        _mm256_set1_epi32(int(uint32_t(uint16_t(F.red_factor)) << 16 | uint16_t(F.blue_factor))));
    __m256i word = _mm256_or_si256(placed, _mm256_and_si256(p, _mm256_set1_epi32(int(F.green_mask))));
    return _mm256_srai_epi32(_mm256_slli_epi32(word, 16 - F.shift), 16);
}

template <const Format16& F>
__attribute__((target("avx2"))) void words_avx2(const uint32_t* source, uint8_t* destination, int blocks) {
    for (int b = 0; b < blocks; ++b, source += 16, destination += 32) {
        __m256i a = words8_avx2<F>(source);
        __m256i c = words8_avx2<F>(source + 8);
        // The pack works within 128-bit halves: put the four quarters back in order.
        __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(a, c), 0xD8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(destination), packed);
    }
}

template <const Format16& F, uint16_t (*word)(uint32_t)>
void convert16(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
    if (in_use.avx2) {
        words_avx2<F>(source, destination, count / 16);
        i = count / 16 * 16;
    }
    for (; i + 8 <= count; i += 8)
        store(destination + 2 * i,
              _mm_packs_epi32(words_sse2<F>(load4(source + i)), words_sse2<F>(load4(source + i + 4))));
    for (; i < count; ++i) store16(destination + 2 * i, word(load_pixel(source, i)));
}

#else  // no SSE2: the per-pixel paths alone

template <const int&, uint16_t (*word)(uint32_t)>
void convert16(const uint32_t* source, uint8_t* destination, int count) {
    for (int i = 0; i < count; ++i) store16(destination + 2 * i, word(load_pixel(source, i)));
}
constexpr int rgb565_format = 0, bgr565_format = 0, rgb555_format = 0, bgr555_format = 0;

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
    if (in_use.ssse3) {
        xbgr32_ssse3(source, destination, count / 8);
        i = count / 8 * 8;
    }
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
    if (in_use.ssse3) {
        rgb24_ssse3(source, destination, count / 16, false);
        i = count / 16 * 16;
    }
    const __m128i rgb = mask(0x00FFFFFF);
    for (; i + 16 <= count; i += 16)
        store48(destination + 3 * i, pack12(_mm_and_si128(load4(source + i), rgb)),
                pack12(_mm_and_si128(load4(source + i + 4), rgb)),
                pack12(_mm_and_si128(load4(source + i + 8), rgb)),
                pack12(_mm_and_si128(load4(source + i + 12), rgb)));
#endif
    for (; i < count; ++i) std::memcpy(destination + 3 * i, source + i, 3);
}

void convert_bgr24(const uint32_t* source, uint8_t* destination, int count) {
    int i = 0;
#if defined(__SSE2__)
    if (in_use.ssse3) {
        rgb24_ssse3(source, destination, count / 16, true);
        i = count / 16 * 16;
    }
    for (; i + 16 <= count; i += 16)
        store48(destination + 3 * i, pack12(bgr_lanes(load4(source + i))),
                pack12(bgr_lanes(load4(source + i + 4))), pack12(bgr_lanes(load4(source + i + 8))),
                pack12(bgr_lanes(load4(source + i + 12))));
#endif
    for (; i < count; ++i) {
        uint32_t word = bgr_word(load_pixel(source, i));
        std::memcpy(destination + 3 * i, &word, 3);
    }
}

// ---- 16 bits ----

void convert_rgb565(const uint32_t* source, uint8_t* destination, int count) {
    convert16<rgb565_format, rgb565_word>(source, destination, count);
}
void convert_bgr565(const uint32_t* source, uint8_t* destination, int count) {
    convert16<bgr565_format, bgr565_word>(source, destination, count);
}
void convert_rgb555(const uint32_t* source, uint8_t* destination, int count) {
    convert16<rgb555_format, rgb555_word>(source, destination, count);
}
void convert_bgr555(const uint32_t* source, uint8_t* destination, int count) {
    convert16<bgr555_format, bgr555_word>(source, destination, count);
}

// ---- the block paths in use ----

int convert_limit_block_paths(int level) {
#if defined(__SSE2__)
    in_use.ssse3 = available.ssse3 && level >= 1;
    in_use.avx2 = available.avx2 && level >= 2;
    return in_use.avx2 ? 2 : in_use.ssse3 ? 1 : 0;
#else
    (void)level;
    return -1;
#endif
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

PixelConverter select_converter(int bit_count, unsigned red_mask, unsigned green_mask, unsigned blue_mask) {
    for (const ConverterRow& row : converter_table)
        if (row.bit_count == bit_count && row.red_mask == red_mask && row.green_mask == green_mask &&
            row.blue_mask == blue_mask)
            return row.converter;
    return nullptr;
}
