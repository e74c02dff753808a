// mixer_kernels.h -- the mixer's pass kernels for SSE2 and AVX2, and the
// block conversion at unity gain
//
// Included by music/mixer.cpp alone. A pass kernel adds the frames of one
// pass of a voice into a left and a right row of sums (see the mixer); the
// ones here mix eight or four frames per step with the same operations, in
// the same order, as the mixer's one-frame reference, so their sums come out
// identical bit for bit (tests/xm/mixer_test.cpp holds them to it). The
// AVX2 kernels are chosen at run time where the processor has them; without
// SSE2 (or on another processor) the plain loops of FastKernel remain.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "music/xm.h"

// The mix sums must round the same in every build, so products are never
// fused into additions.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

namespace {

constexpr float fraction_scale = 1.0f / 2147483648.0f;  // 2^-31, for the top 31 bits

// Where a position's value and the one after it lie: at
// d[pair_spacing * i] and the value after that. On a sample the pairs overlap
// (a spacing of 1); a loop copy of pairs holds each position's two values side
// by side (a spacing of 2), so the value after a loop's last can differ from
// its first.
template <int pair_spacing = 1>
inline float interpolate(const int16_t* d, int64_t position) {
    const int16_t* pair = d + pair_spacing * (position >> 32);
    const float f = static_cast<float>(static_cast<uint32_t>(position) >> 1) * fraction_scale;
    const float a = static_cast<float>(pair[0]);
    return a + f * static_cast<float>(pair[1] - pair[0]);
}

// The gain of frame k of a ramp: its first gain plus k increments, as one
// product and one sum (k stays far below 2^24, so it is exact as a float),
// so that a kernel works out many at once and the gains do not depend on
// where the ramp's passes end.
inline float ramp_gain(float first, int k, float increment) {
    return first + static_cast<float>(k) * increment;
}

// What a ramping pass needs: the gains the ramp began at, the increments a
// frame, and the ramp's frame the pass begins at.
struct RampGains {
    float left, right, left_increment, right_increment;
    int first_frame;
};

#if defined(__SSE2__)
inline int32_t load_pair(const int16_t* at) {
    int32_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

// The low halves of the positions of four frames from p on, and what they
// move on by a group: the low halves of sums are the sums of the low halves.
struct LowHalves4 {
    __m128i positions, group_step;
    LowHalves4(int64_t p, int64_t step) {
        auto low = [](int64_t x) { return static_cast<int32_t>(static_cast<uint32_t>(x)); };
        positions =
            _mm_add_epi32(_mm_set1_epi32(low(p)), _mm_setr_epi32(0, low(step), low(2 * step), low(3 * step)));
        group_step = _mm_set1_epi32(low(4 * step));
    }
    void next() { positions = _mm_add_epi32(positions, group_step); }
};

// Four frames from position p on: the interpolated values times the gains of
// each frame, added to the rows of sums; lows holds the low halves of the
// four positions.
template <int pair_spacing>
inline void mix4(float* left_out, float* right_out, const int16_t* d, int64_t p, int64_t step, __m128i lows,
                 __m128 left, __m128 right) {
    constexpr int m = pair_spacing;
    const int64_t p1 = p + step, p2 = p + 2 * step, p3 = p1 + 2 * step;
    // Each frame needs the value at its position and the one after: one
    // 32-bit load holds both (little-endian: the first in the low half).
    const __m128i pairs = _mm_setr_epi32(load_pair(d + m * (p >> 32)), load_pair(d + m * (p1 >> 32)),
                                         load_pair(d + m * (p2 >> 32)), load_pair(d + m * (p3 >> 32)));
    const __m128i a = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
    const __m128i b = _mm_srai_epi32(pairs, 16);
    const __m128i fraction = _mm_srli_epi32(lows, 1);
    const __m128 f = _mm_mul_ps(_mm_cvtepi32_ps(fraction), _mm_set1_ps(fraction_scale));
    const __m128 value = _mm_add_ps(_mm_cvtepi32_ps(a), _mm_mul_ps(f, _mm_cvtepi32_ps(_mm_sub_epi32(b, a))));
    _mm_storeu_ps(left_out, _mm_add_ps(_mm_loadu_ps(left_out), _mm_mul_ps(value, left)));
    _mm_storeu_ps(right_out, _mm_add_ps(_mm_loadu_ps(right_out), _mm_mul_ps(value, right)));
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define XM_AVX2_KERNELS 1
// Eight frames at a time where the processor has AVX2 (checked once at run
// time), with the same operations as mix4 on twice the lanes.
//
// Where eight frames read: lane k lies k steps from the group's first
// position. Measured from the lowest of the eight (lane 0 moving forward,
// lane 7 moving backward), each lane's distance is split into its low half
// and its integer part plus one; the carry out of the low halves then takes
// the one back off or not. The low halves of the positions are those of the
// group's first position plus k steps, as the low halves of sums are the
// sums of the low halves.
constexpr int window_values = 8;

struct GroupLanes {
    __m256i low;             // low halves of each lane's distance from the lowest
    __m256i high_plus_one;   // integer parts of those distances, plus one
    __m256i fraction_steps;  // low halves of k steps
    int64_t lowest;          // the lowest lane's distance from lane 0: 0, or 7 steps backward
};

// Worked out in the lanes: the distance of lane k from the lowest is m x |step|
// with m = k moving forward and 7 - k moving backward, a product of a small
// number and a number below 2^42, split into 32-bit halves.
__attribute__((target("avx2"))) inline GroupLanes group_lanes(int64_t step) {
    GroupLanes g;
    g.lowest = step < 0 ? 7 * step : 0;
    const uint64_t size = static_cast<uint64_t>(step < 0 ? -step : step);
    const __m256i k = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i m = step < 0 ? _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0) : k;
    const __m256i size_low = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(size)));
    const __m256i size_high = _mm256_set1_epi32(static_cast<int32_t>(size >> 32));
    // The high halves of m x the low half of the size: the even lanes' products
    // hold theirs in the odd lanes, the odd lanes' products in place.
    const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(m, size_low), 32);
    const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(m, 32), size_low);
    const __m256i carried = _mm256_blend_epi32(even, odd, 0xAA);
    g.low = _mm256_mullo_epi32(m, size_low);
    g.high_plus_one =
        _mm256_add_epi32(_mm256_add_epi32(carried, _mm256_mullo_epi32(m, size_high)), _mm256_set1_epi32(1));
    g.fraction_steps =
        _mm256_mullo_epi32(k, _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(step))));
    return g;
}

__attribute__((target("avx2"))) inline __m256 interpolate8(__m256i a, __m256i b, __m256i half_fraction) {
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(half_fraction), _mm256_set1_ps(fraction_scale));
    return _mm256_add_ps(_mm256_cvtepi32_ps(a), _mm256_mul_ps(f, _mm256_cvtepi32_ps(_mm256_sub_epi32(b, a))));
}

// The eight values from p on, each pair loaded on its own; lanes from
// `lanes` on read the first lane's pair again (their gains are 0).
template <int pair_spacing>
__attribute__((target("avx2"))) inline __m256 gather8(const int16_t* d, int64_t p, int64_t step,
                                                      const GroupLanes& g, int lanes = 8) {
    constexpr int m = pair_spacing;
    int64_t q[8];
    for (int k = 0; k < 8; ++k) q[k] = p + (k < lanes ? k : 0) * step;
    const __m256i pairs = _mm256_setr_epi32(load_pair(d + m * (q[0] >> 32)), load_pair(d + m * (q[1] >> 32)),
                                            load_pair(d + m * (q[2] >> 32)), load_pair(d + m * (q[3] >> 32)),
                                            load_pair(d + m * (q[4] >> 32)), load_pair(d + m * (q[5] >> 32)),
                                            load_pair(d + m * (q[6] >> 32)), load_pair(d + m * (q[7] >> 32)));
    const __m256i fraction = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(p))), g.fraction_steps),
        1);
    return interpolate8(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16), _mm256_srai_epi32(pairs, 16),
                        fraction);
}

// The eight values from p on when their steps are below one value: all of
// them read within the pairs of the eight positions from the lowest lane's
// integer part (nine values on a sample), which wide loads bring in and a
// permutation hands out. The caller sees to it that those lie within the
// data. On a loop copy of pairs, steps below two take a window of 16 pairs,
// two loads whose permutations a blend joins; on a sample a window of 16
// values costs more than loading each pair.
// The values at eight offsets from w (each 0..7).
__attribute__((target("avx2"))) inline __m256i window_values_at(const int16_t* w, __m256i offset) {
    return _mm256_permutevar8x32_epi32(
        _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w))), offset);
}

__attribute__((target("avx2"))) inline __m256i low_halves(int64_t lowest, const GroupLanes& g) {
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lowest))), g.low);
}

// sum holds the low halves of the eight positions: the lowest one's plus
// g.low.
template <int window, int pair_spacing>
__attribute__((target("avx2"))) inline __m256 window8(const int16_t* d, int64_t lowest, __m256i sum,
                                                      const GroupLanes& g) {
    const __m256i no_carry = _mm256_cmpeq_epi32(_mm256_max_epu32(sum, g.low), sum);
    const __m256i offset = _mm256_add_epi32(g.high_plus_one, no_carry);
    const int16_t* w = d + pair_spacing * (lowest >> 32);
    if constexpr (pair_spacing == 1) {
        return interpolate8(window_values_at(w, offset), window_values_at(w + 1, offset),
                            _mm256_srli_epi32(sum, 1));
    } else {
        // Eight pairs, each position's value in the low half of its lane; the
        // permutation reads the low three bits of an offset.
        __m256i pairs =
            _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)), offset);
        if constexpr (window == 16) {
            const __m256i upper = _mm256_permutevar8x32_epi32(
                _mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 16)), offset);
            pairs = _mm256_blendv_epi8(pairs, upper, _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(7)));
        }
        return interpolate8(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16), _mm256_srai_epi32(pairs, 16),
                            _mm256_srli_epi32(sum, 1));
    }
}

__attribute__((target("avx2"))) inline void add8(float* left_out, float* right_out, __m256 value, __m256 left,
                                                 __m256 right) {
    _mm256_storeu_ps(left_out, _mm256_add_ps(_mm256_loadu_ps(left_out), _mm256_mul_ps(value, left)));
    _mm256_storeu_ps(right_out, _mm256_add_ps(_mm256_loadu_ps(right_out), _mm256_mul_ps(value, right)));
}

// Eight gains of a ramp, for its frames from first_frame + j on.
__attribute__((target("avx2"))) inline void ramp_gains8(const RampGains& ramp, int j, __m256& l, __m256& r) {
    const __m256 frame = _mm256_cvtepi32_ps(
        _mm256_add_epi32(_mm256_set1_epi32(ramp.first_frame + j), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
    l = _mm256_add_ps(_mm256_set1_ps(ramp.left), _mm256_mul_ps(frame, _mm256_set1_ps(ramp.left_increment)));
    r = _mm256_add_ps(_mm256_set1_ps(ramp.right), _mm256_mul_ps(frame, _mm256_set1_ps(ramp.right_increment)));
}

// Gains for the first n lanes, 0 for the others.
__attribute__((target("avx2"))) inline __m256 first_lanes(__m256 gains, int n) {
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_and_ps(gains, _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane)));
}

// Mixes whole groups of eight frames with fixed gains (ramp null) or the
// gains of a ramp; returns how many frames it mixed. Groups whose window
// lies within the data take the window, the rest load each pair.
template <int window, bool ramping, int pair_spacing>
__attribute__((target("avx2"))) int mix_avx2_window(float* left_out, float* right_out, int frames,
                                                    const int16_t* d, int64_t readable, int64_t& position,
                                                    int64_t step, float left_gain, float right_gain,
                                                    const RampGains* ramp) {
    __m256 left = _mm256_set1_ps(left_gain), right = _mm256_set1_ps(right_gain);
    const GroupLanes g = group_lanes(step);
    int64_t p = position;
    int j = 0;
    if constexpr (window != 0) {
        // The low halves move on by eight steps a group.
        __m256i sum = low_halves(p + g.lowest, g);
        const __m256i group_step = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(8 * step)));
        for (; j + 8 <= frames; j += 8) {
            const int64_t lowest = p + g.lowest;
            if ((lowest >> 32) + window >= readable) break;
            if constexpr (ramping) ramp_gains8(*ramp, j, left, right);
            add8(left_out + j, right_out + j, window8<window, pair_spacing>(d, lowest, sum, g), left, right);
            p += 8 * step;
            sum = _mm256_add_epi32(sum, group_step);
        }
    }
    for (; j + 8 <= frames; j += 8) {
        if constexpr (ramping) ramp_gains8(*ramp, j, left, right);
        add8(left_out + j, right_out + j, gather8<pair_spacing>(d, p, step, g), left, right);
        p += 8 * step;
    }
    // The last frames of the pass as one more group whose other lanes have
    // gains of 0: they read values within the window (or the first lane's
    // pair) and add zeros, which leave the sums as they were (sums are never
    // -0); the rows' spare frames at their end allow the lanes past the run.
    const int n = frames - j;
    if (n > 0) {
        if constexpr (ramping) ramp_gains8(*ramp, j, left, right);
        left = first_lanes(left, n);
        right = first_lanes(right, n);
        __m256 value;
        if (window != 0 && step > 0 && (p >> 32) + window < readable)
            value = window8<window, pair_spacing>(d, p, low_halves(p, g), g);
        else
            value = gather8<pair_spacing>(d, p, step, g, n);
        add8(left_out + j, right_out + j, value, left, right);
        p += n * step;
        j = frames;
    }
    position = p;
    return j;
}

// The window that a step allows: 8 positions below a step of one, 16 below
// two on a loop copy of pairs, none (each pair loaded on its own) above.
template <int pair_spacing>
inline int window_for(int64_t step) {
    const int64_t size = step < 0 ? -step : step;
    if (size < (int64_t{1} << 32)) return window_values;
    return pair_spacing == 2 && size < (int64_t{2} << 32) ? 2 * window_values : 0;
}

template <bool ramping, int pair_spacing>
int mix_avx2(float* left_out, float* right_out, int frames, const int16_t* d, int64_t readable,
             int64_t& position, int64_t step, float left_gain, float right_gain, const RampGains* ramp) {
    const int window = window_for<pair_spacing>(step);
    if (window == window_values)
        return mix_avx2_window<window_values, ramping, pair_spacing>(
            left_out, right_out, frames, d, readable, position, step, left_gain, right_gain, ramp);
    if constexpr (pair_spacing == 2)
        if (window == 2 * window_values)
            return mix_avx2_window<2 * window_values, ramping, pair_spacing>(
                left_out, right_out, frames, d, readable, position, step, left_gain, right_gain, ramp);
    return mix_avx2_window<0, ramping, pair_spacing>(left_out, right_out, frames, d, readable, position, step,
                                                     left_gain, right_gain, ramp);
}

#endif

// The kernel family the processor has (asked once, while the program starts;
// the processor's description is set up first, as its constructor may not
// have run yet), and the one in use: tests and benchmarks hold it lower.
int best_kernel_level() {
#if defined(XM_AVX2_KERNELS)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return XM_KERNELS_AVX2;
#endif
#if defined(__SSE2__)
    return XM_KERNELS_SSE2;
#else
    return XM_KERNELS_PLAIN;
#endif
}
const int kernels_available = best_kernel_level();
int kernels_in_use = kernels_available;

// Fixed gains, eight or four frames per step in packed floats where the
// processor has them (the same operations in the same order as the
// reference, so the sums come out identical), two frames per step elsewhere,
// into separate left and right rows. A voice silent on both sides only moves
// on. Adding a product with a gain of 0 leaves a sum as it was, so one-sided
// voices need no kernel of their own.
struct FastKernel {
    static constexpr bool skips_silence = true;
    static constexpr bool uses_loop_copies = true;
    static constexpr int stride = 1;
    template <int pair_spacing = 1>
    static void steady(float* left_out, float* right_out, int frames, const int16_t* d, int64_t readable,
                       int64_t& position, int64_t step, float left_gain, float right_gain) {
        int64_t p = position;
        if (left_gain == 0.0f && right_gain == 0.0f) {
            position = p + step * frames;
            return;
        }
        int j = 0;
#if defined(XM_AVX2_KERNELS)
        if (kernels_in_use >= XM_KERNELS_AVX2)
            j = mix_avx2<false, pair_spacing>(left_out, right_out, frames, d, readable, p, step, left_gain,
                                              right_gain, nullptr);
#else
        (void)readable;
#endif
#if defined(__SSE2__)
        if (kernels_in_use >= XM_KERNELS_SSE2) {
            const __m128 left = _mm_set1_ps(left_gain), right = _mm_set1_ps(right_gain);
            LowHalves4 lows(p, step);
            for (; j + 4 <= frames; j += 4) {
                mix4<pair_spacing>(left_out + j, right_out + j, d, p, step, lows.positions, left, right);
                p += 4 * step;
                lows.next();
            }
        }
#endif
        const int64_t step2 = 2 * step;
        for (; j + 1 < frames; j += 2) {
            float v0 = interpolate<pair_spacing>(d, p);
            float v1 = interpolate<pair_spacing>(d, p + step);
            left_out[j] += v0 * left_gain;
            right_out[j] += v0 * right_gain;
            left_out[j + 1] += v1 * left_gain;
            right_out[j + 1] += v1 * right_gain;
            p += step2;
        }
        if (j < frames) {
            float value = interpolate<pair_spacing>(d, p);
            left_out[j] += value * left_gain;
            right_out[j] += value * right_gain;
            p += step;
        }
        position = p;
    }
    // Each frame's gain is worked out on its own from the ramp's frame, as
    // the reference works it out.
    template <int pair_spacing = 1>
    static void ramp(float* left_out, float* right_out, int frames, const int16_t* d, int64_t readable,
                     int64_t& position, int64_t step, const RampGains& gains) {
        int j = 0;
        int64_t p = position;
#if defined(XM_AVX2_KERNELS)
        if (kernels_in_use >= XM_KERNELS_AVX2)
            j = mix_avx2<true, pair_spacing>(left_out, right_out, frames, d, readable, p, step, 0.0f, 0.0f,
                                             &gains);
#else
        (void)readable;
#endif
#if defined(__SSE2__)
        if (kernels_in_use >= XM_KERNELS_SSE2) {
            const __m128 first_left = _mm_set1_ps(gains.left), first_right = _mm_set1_ps(gains.right);
            const __m128 left_step = _mm_set1_ps(gains.left_increment);
            const __m128 right_step = _mm_set1_ps(gains.right_increment);
            LowHalves4 lows(p, step);
            for (; j + 4 <= frames; j += 4) {
                const __m128 k = _mm_cvtepi32_ps(
                    _mm_add_epi32(_mm_set1_epi32(gains.first_frame + j), _mm_setr_epi32(0, 1, 2, 3)));
                mix4<pair_spacing>(left_out + j, right_out + j, d, p, step, lows.positions,
                                   _mm_add_ps(first_left, _mm_mul_ps(k, left_step)),
                                   _mm_add_ps(first_right, _mm_mul_ps(k, right_step)));
                p += 4 * step;
                lows.next();
            }
        }
#endif
        for (; j < frames; ++j) {
            float value = interpolate<pair_spacing>(d, p);
            left_out[j] += value * ramp_gain(gains.left, gains.first_frame + j, gains.left_increment);
            right_out[j] += value * ramp_gain(gains.right, gains.first_frame + j, gains.right_increment);
            p += step;
        }
        position = p;
    }
};

#if defined(XM_AVX2_KERNELS)
// Eight frames at a time at unity; returns the frames converted.
__attribute__((target("avx2"))) int convert_unity_avx2(float* left, float* right, int16_t* out,
                                                       uint32_t sums[2]) {
    const __m256i low_half = _mm256_set1_epi32(0xFFFF);
    __m256i left_total = _mm256_setzero_si256(), right_total = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= XM_BLOCK_FRAMES; i += 8) {
        const __m256i l = _mm256_cvtps_epi32(_mm256_loadu_ps(left + i));
        const __m256i r = _mm256_cvtps_epi32(_mm256_loadu_ps(right + i));
        _mm256_storeu_ps(left + i, _mm256_setzero_ps());
        _mm256_storeu_ps(right + i, _mm256_setzero_ps());
        // frames 0, 1 | 4, 5 and 2, 3 | 6, 7, packed back into frame order
        const __m256i packed = _mm256_packs_epi32(_mm256_unpacklo_epi32(l, r), _mm256_unpackhi_epi32(l, r));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 2 * i), packed);
        // Each 32-bit lane holds one frame, left in its low half. |-32768|
        // is 32768 once read as unsigned 16 bits.
        const __m256i magnitude = _mm256_abs_epi16(packed);
        left_total = _mm256_add_epi32(left_total, _mm256_and_si256(magnitude, low_half));
        right_total = _mm256_add_epi32(right_total, _mm256_srli_epi32(magnitude, 16));
    }
    alignas(32) uint32_t lanes[2][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), left_total);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), right_total);
    for (int side = 0; side < 2; ++side)
        for (uint32_t lane : lanes[side]) sums[side] += lane;
    return i;
}
#endif

#if defined(__SSE2__)
// Four floats to the nearest integers, ties to even. WebAssembly's SSE2 gives
// _mm_cvtps_epi32 one lrint call a lane; its own rounding and conversion do
// the same in two instructions (they differ only beyond 2^31, which no mix
// sum reaches).
inline __m128i round_to_int32(__m128 value) {
#if defined(__wasm_simd128__)
    return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(value));
#else
    return _mm_cvtps_epi32(value);
#endif
}
#endif

// Converts the first frames of a block at unity (divisor 16) as
// convert_block does, eight or four at a time; returns how many it converted
// (0 where the processor has no packed integers).
inline int convert_unity_fast(float* left, float* right, int16_t* out, uint32_t sums[2]) {
    int i = 0;
#if defined(XM_AVX2_KERNELS)
    if (kernels_in_use >= XM_KERNELS_AVX2) i = convert_unity_avx2(left, right, out, sums);
#endif
#if defined(__SSE2__)
    if (kernels_in_use >= XM_KERNELS_SSE2) {
        // The conversion rounds to nearest even and the pack clips; multiplying
        // by 16 and dividing by 16 changes nothing.
        __m128i total = _mm_setzero_si128();  // left, right, left, right
        for (; i + 4 <= XM_BLOCK_FRAMES; i += 4) {
            const __m128i l = round_to_int32(_mm_loadu_ps(left + i));
            const __m128i r = round_to_int32(_mm_loadu_ps(right + i));
            _mm_storeu_ps(left + i, _mm_setzero_ps());
            _mm_storeu_ps(right + i, _mm_setzero_ps());
            const __m128i packed = _mm_packs_epi32(_mm_unpacklo_epi32(l, r), _mm_unpackhi_epi32(l, r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * i), packed);
            const __m128i first = _mm_srai_epi32(_mm_unpacklo_epi16(packed, packed), 16);
            const __m128i second = _mm_srai_epi32(_mm_unpackhi_epi16(packed, packed), 16);
            const __m128i s1 = _mm_srai_epi32(first, 31), s2 = _mm_srai_epi32(second, 31);
            total = _mm_add_epi32(total, _mm_sub_epi32(_mm_xor_si128(first, s1), s1));
            total = _mm_add_epi32(total, _mm_sub_epi32(_mm_xor_si128(second, s2), s2));
        }
        alignas(16) uint32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), total);
        sums[0] += lanes[0] + lanes[2];
        sums[1] += lanes[1] + lanes[3];
    }
#else
    (void)left;
    (void)right;
    (void)out;
    (void)sums;
#endif
    return i;
}

}  // namespace
