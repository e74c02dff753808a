// mixer.cpp -- block rendering and the voice mixer
//
// xm_render_block alternates between ticks of the song and runs of the
// mixer, so a tick's changes always fall on an exact frame. The mixer
// resamples each sounding voice with linear interpolation in passes: a pass
// ends at the sample's end or loop point (found in advance, never tested per
// frame) or at the end of a 128-frame volume ramp, so the inner loops carry
// no tests. The block's sums lie in two rows, left and right, which the
// conversion turns into interleaved 16-bit frames and clears again.
// xm_mix (interleaved frames, for tests and benchmarks) and the plain
// xm_mix_reference produce the same sums bit for bit: the fast mixer mixes
// eight or four frames per step, only moves silent voices on, and runs steady
// passes through short loops on the loader's loop copies.
// Runs on the streaming thread once the player has started.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "music/music_local.h"

// The mix sums must round the same in every build, so products are never
// fused into additions.
#if defined(__clang__)
#pragma clang fp contract(off)
#elif defined(__GNUC__)
#pragma GCC optimize("fp-contract=off")
#endif

int16_t OutputRing[OUTPUT_RING_FRAMES * 2];
std::atomic<uint32_t> render_index{0};
BlockStatusEntry BlockStatus[XM_RING_BLOCKS];
std::atomic<uint32_t> status_index{0};
std::atomic<uint32_t> output_divisor{0};
char music_title[21];
void (*xm_tick_hook)(int frame_in_block) = nullptr;

namespace {

constexpr int ramp_frames = 128;
constexpr float gain_scale = 1.0f / 255.0f;
constexpr float fraction_scale = 1.0f / 2147483648.0f;  // 2^-31, for the top 31 bits

// 32.32 positions held in one signed 64-bit number: sample lengths stay far
// below 2^31 values (the arena is smaller), so nothing overflows.
inline int64_t join(uint32_t integer, uint32_t fraction)
{
    return static_cast<int64_t>((static_cast<uint64_t>(integer) << 32) | fraction);
}

// Steps stay below 2^42 (a voice's frequency is limited) and runs below
// 2^20 frames, so their product fits; anything else takes the division.
inline bool product_fits(int64_t step, int frames)
{
    return step < (int64_t{1} << 42) && frames < (1 << 20);
}

// The smallest number of steps that covers distance, for a quotient below
// 2^20 (distance > 0, step > 0): a double estimate, made exact by products,
// as a division of 64-bit numbers takes several times as long.
inline int64_t steps_to_cover(int64_t distance, int64_t step)
{
    int64_t q = static_cast<int64_t>(static_cast<double>(distance) / static_cast<double>(step));
    while (q * step < distance)
        ++q;
    while (q > 0 && (q - 1) * step >= distance)
        --q;
    return q;
}

struct Pass {
    int frames;
    bool reaches_end;
};

// Frames until the voice passes the end of its current stretch: the loop end
// (or the sample's end) moving forward, the loop start moving backward. The
// exact quotient keeps every mixed frame inside the stretch, so no frame
// reads before the sample's start or beyond its guard.
Pass plan_pass(const Voice& v, int remaining)
{
    const Sample& s = *v.sample;
    const int64_t position = join(v.position, v.position_fraction);
    const int64_t step = join(v.step_integer, v.step_fraction);
    int64_t distance;
    if (v.direction == 0) {
        uint32_t end = s.loop_start + s.loop_length;
        if (v.position > end)
            end = s.length;
        distance = join(end, 0) - position;
    } else {
        distance = position - join(s.loop_start, 0);
    }
    if (distance <= 0)
        return {0, true};
    if (step <= 0)
        return {remaining, false};
    // Most passes run to the end of the run, which a product shows without
    // the division.
    int64_t frames;
    if (product_fits(step, remaining)) {
        if (distance > step * remaining)
            return {remaining, false};
        frames = steps_to_cover(distance, step);
    } else {
        frames = (distance + step - 1) / step;
    }
    if (frames <= remaining)
        return {static_cast<int>(frames), true};
    return {remaining, false};
}

// Sets up (or continues) the volume ramp and returns the frames it allows.
int setup_ramp(Voice& v, int frames)
{
    bool continues = v.ramp_frames_left != 0 && v.right_target == v.ramp_right_target &&
                     v.left_target == v.ramp_left_target;
    if (!continues) {
        v.ramp_right_target = v.right_target;
        v.ramp_left_target = v.left_target;
        constexpr float per_frame = 1.0f / (ramp_frames * 255.0f);
        v.right_increment = 0.0f;
        v.left_increment = 0.0f;
        if (v.right_target != v.right_current) {
            v.right_increment = static_cast<float>(static_cast<int>(v.right_target) - static_cast<int>(v.right_current)) * per_frame;
            v.ramp_frames_left = ramp_frames;
        }
        if (v.left_target != v.left_current) {
            v.left_increment = static_cast<float>(static_cast<int>(v.left_target) - static_cast<int>(v.left_current)) * per_frame;
            v.ramp_frames_left = ramp_frames;
        }
    }
    if (v.ramp_frames_left != 0)
        return std::min<int>(frames, static_cast<int>(v.ramp_frames_left));
    return frames;
}

// The volume a ramping side has reached after a pass, kept between where the
// pass began and the target: a ramp cut into short passes restarts each pass
// from the rounded volume, which can carry it past its target (and below 0).
uint32_t settle(float gain, uint32_t from, uint32_t target)
{
    long reached = std::lround(gain * 255.0f);
    return static_cast<uint32_t>(std::clamp<long>(reached, std::min(from, target), std::max(from, target)));
}

void finish_ramp(Voice& v, int frames, float left_gain, float right_gain)
{
    if (frames == 0)
        return;
    v.left_current = settle(left_gain, v.left_current, v.left_target);
    v.right_current = settle(right_gain, v.right_current, v.right_target);
    // A side that has arrived stays there for the rest of the ramp.
    if (v.left_current == v.left_target)
        v.left_increment = 0.0f;
    if (v.right_current == v.right_target)
        v.right_increment = 0.0f;
    v.ramp_frames_left -= static_cast<uint32_t>(frames);
    if (v.ramp_frames_left == 0) {
        v.left_increment = 0.0f;
        v.right_increment = 0.0f;
        v.left_current = v.left_target;
        v.right_current = v.right_target;
    }
}

// After a pass that reached the end of its stretch: loop, reflect or stop.
void handle_end(Voice& v, int64_t& position)
{
    const Sample& s = *v.sample;
    const int64_t start = join(s.loop_start, 0);
    const int64_t end = join(s.loop_start + s.loop_length, 0);
    const int64_t length = join(s.loop_length, 0);
    switch (s.loop_type) {
    case 1:
        // Mostly the voice has passed the loop end by less than a round.
        if (position >= end && position - end < length)
            position -= length;
        else if (position >= end)
            position -= ((position - end) / length + 1) * length;
        break;
    case 2:
        // A reflection at the loop end lands just inside it; one at the loop
        // start mirrors exactly, so a position on the start stays on it.
        for (;;) {
            if (v.direction == 0 && position >= end) {
                position = 2 * end - position - 1;
                v.direction = 1;
            } else if (v.direction == 1 && position <= start) {
                position = 2 * start - position;
                v.direction = 0;
            } else {
                break;
            }
        }
        break;
    default:
        v.sample = nullptr;
        position = 0;
        break;
    }
}

// Where a position's value and the one after it lie: at
// d[pair_spacing * i] and the value after that. On a sample the pairs overlap
// (a spacing of 1); a loop copy of pairs holds each position's two values side
// by side (a spacing of 2), so the value after a loop's last can differ from
// its first.
template <int pair_spacing = 1>
inline float interpolate(const int16_t* d, int64_t position)
{
    const int16_t* pair = d + pair_spacing * (position >> 32);
    const float f = static_cast<float>(static_cast<uint32_t>(position) >> 1) * fraction_scale;
    const float a = static_cast<float>(pair[0]);
    return a + f * static_cast<float>(pair[1] - pair[0]);
}

// ---- the pass kernels ----
//
// A kernel adds the frames of one pass into a left and a right row of sums:
// the fast kernels into separate rows (planar), the reference into the
// interleaved frames it is handed (a stride of 2). d holds the pairs of
// `readable` positions (a sample's length plus its guard and two zeros, or a
// loop copy's rounds and three more); no kernel reads beyond them.

#if defined(__SSE2__)
inline int32_t load_pair(const int16_t* at)
{
    int32_t pair;
    std::memcpy(&pair, at, sizeof pair);
    return pair;
}

// Four frames from position p on: the interpolated values times the gains of
// each frame, added to the rows of sums.
template <int pair_spacing>
inline void mix4(float* left_out, float* right_out, const int16_t* d, int64_t p, int64_t step, __m128 left,
                 __m128 right)
{
    constexpr int m = pair_spacing;
    const int64_t p1 = p + step, p2 = p + 2 * step, p3 = p1 + 2 * step;
    // Each frame needs the value at its position and the one after: one
    // 32-bit load holds both (little-endian: the first in the low half).
    const __m128i pairs = _mm_setr_epi32(load_pair(d + m * (p >> 32)), load_pair(d + m * (p1 >> 32)),
                                         load_pair(d + m * (p2 >> 32)), load_pair(d + m * (p3 >> 32)));
    const __m128i a = _mm_srai_epi32(_mm_slli_epi32(pairs, 16), 16);
    const __m128i b = _mm_srai_epi32(pairs, 16);
    const __m128i fraction = _mm_setr_epi32(
        static_cast<int32_t>(static_cast<uint32_t>(p) >> 1), static_cast<int32_t>(static_cast<uint32_t>(p1) >> 1),
        static_cast<int32_t>(static_cast<uint32_t>(p2) >> 1), static_cast<int32_t>(static_cast<uint32_t>(p3) >> 1));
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
    __m256i low;            // low halves of each lane's distance from the lowest
    __m256i high_plus_one;  // integer parts of those distances, plus one
    __m256i fraction_steps; // low halves of k steps
    int64_t lowest;         // the lowest lane's distance from lane 0: 0, or 7 steps backward
};

__attribute__((target("avx2"))) inline GroupLanes group_lanes(int64_t step)
{
    GroupLanes g;
    g.lowest = step < 0 ? 7 * step : 0;
    alignas(32) int32_t low[8], high[8], fraction[8];
    for (int k = 0; k < 8; ++k) {
        const int64_t distance = k * step - g.lowest;
        low[k] = static_cast<int32_t>(static_cast<uint32_t>(distance));
        high[k] = static_cast<int32_t>(distance >> 32) + 1;
        fraction[k] = static_cast<int32_t>(static_cast<uint32_t>(k * step));
    }
    g.low = _mm256_load_si256(reinterpret_cast<const __m256i*>(low));
    g.high_plus_one = _mm256_load_si256(reinterpret_cast<const __m256i*>(high));
    g.fraction_steps = _mm256_load_si256(reinterpret_cast<const __m256i*>(fraction));
    return g;
}

// The lanes of the last step asked for: the passes of one voice in one run
// all have the same step (negated moving backward), and short loops make
// many passes. Used only by the one thread that renders.
struct LaneCache {
    int64_t step;
    GroupLanes lanes;
};
LaneCache lane_cache{INT64_MIN, {}};

__attribute__((target("avx2"))) inline const GroupLanes& lanes_of(int64_t step)
{
    if (lane_cache.step != step) {
        lane_cache.lanes = group_lanes(step);
        lane_cache.step = step;
    }
    return lane_cache.lanes;
}

__attribute__((target("avx2"))) inline __m256 interpolate8(__m256i a, __m256i b, __m256i half_fraction)
{
    const __m256 f = _mm256_mul_ps(_mm256_cvtepi32_ps(half_fraction), _mm256_set1_ps(fraction_scale));
    return _mm256_add_ps(_mm256_cvtepi32_ps(a), _mm256_mul_ps(f, _mm256_cvtepi32_ps(_mm256_sub_epi32(b, a))));
}

// The eight values from p on, each pair loaded on its own; lanes from
// `lanes` on read the first lane's pair again (their gains are 0).
template <int pair_spacing>
__attribute__((target("avx2"))) inline __m256 gather8(const int16_t* d, int64_t p, int64_t step, const GroupLanes& g,
                                                      int lanes = 8)
{
    constexpr int m = pair_spacing;
    int64_t q[8];
    for (int k = 0; k < 8; ++k)
        q[k] = p + (k < lanes ? k : 0) * step;
    const __m256i pairs = _mm256_setr_epi32(load_pair(d + m * (q[0] >> 32)), load_pair(d + m * (q[1] >> 32)),
                                            load_pair(d + m * (q[2] >> 32)), load_pair(d + m * (q[3] >> 32)),
                                            load_pair(d + m * (q[4] >> 32)), load_pair(d + m * (q[5] >> 32)),
                                            load_pair(d + m * (q[6] >> 32)), load_pair(d + m * (q[7] >> 32)));
    const __m256i fraction = _mm256_srli_epi32(
        _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(p))), g.fraction_steps), 1);
    return interpolate8(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16), _mm256_srai_epi32(pairs, 16), fraction);
}

// The eight values from p on when their steps are below one value: all of
// them read within the pairs of the eight positions from the lowest lane's
// integer part (nine values on a sample), which wide loads bring in and a
// permutation hands out. The caller sees to it that those lie within the
// data. On a loop copy of pairs, steps below two take a window of 16 pairs,
// two loads whose permutations a blend joins; on a sample a window of 16
// values costs more than loading each pair.
// The values at eight offsets from w (each 0..7).
__attribute__((target("avx2"))) inline __m256i window_values_at(const int16_t* w, __m256i offset)
{
    return _mm256_permutevar8x32_epi32(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(w))),
                                       offset);
}

__attribute__((target("avx2"))) inline __m256i low_halves(int64_t lowest, const GroupLanes& g)
{
    return _mm256_add_epi32(_mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(lowest))), g.low);
}

// sum holds the low halves of the eight positions: the lowest one's plus
// g.low.
template <int window, int pair_spacing>
__attribute__((target("avx2"))) inline __m256 window8(const int16_t* d, int64_t lowest, __m256i sum,
                                                      const GroupLanes& g)
{
    const __m256i no_carry = _mm256_cmpeq_epi32(_mm256_max_epu32(sum, g.low), sum);
    const __m256i offset = _mm256_add_epi32(g.high_plus_one, no_carry);
    const int16_t* w = d + pair_spacing * (lowest >> 32);
    if constexpr (pair_spacing == 1) {
        return interpolate8(window_values_at(w, offset), window_values_at(w + 1, offset), _mm256_srli_epi32(sum, 1));
    } else {
        // Eight pairs, each position's value in the low half of its lane; the
        // permutation reads the low three bits of an offset.
        __m256i pairs = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w)), offset);
        if constexpr (window == 16) {
            const __m256i upper =
                _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(w + 16)), offset);
            pairs = _mm256_blendv_epi8(pairs, upper, _mm256_cmpgt_epi32(offset, _mm256_set1_epi32(7)));
        }
        return interpolate8(_mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16), _mm256_srai_epi32(pairs, 16),
                            _mm256_srli_epi32(sum, 1));
    }
}

__attribute__((target("avx2"))) inline void add8(float* left_out, float* right_out, __m256 value, __m256 left,
                                                 __m256 right)
{
    _mm256_storeu_ps(left_out, _mm256_add_ps(_mm256_loadu_ps(left_out), _mm256_mul_ps(value, left)));
    _mm256_storeu_ps(right_out, _mm256_add_ps(_mm256_loadu_ps(right_out), _mm256_mul_ps(value, right)));
}

// The gains of eight frames of a ramp: each the one before plus the
// increment, added one after the other as the reference adds them.
struct RampGains {
    float left, right, left_increment, right_increment;
    __attribute__((target("avx2"))) inline void next8(__m256& l, __m256& r)
    {
        alignas(32) float lg[8], rg[8];
        for (int k = 0; k < 8; ++k) {
            lg[k] = left;
            rg[k] = right;
            left += left_increment;
            right += right_increment;
        }
        l = _mm256_load_ps(lg);
        r = _mm256_load_ps(rg);
    }
    // The gains of the first n frames of a group, 0 for the rest.
    __attribute__((target("avx2"))) inline void next(int n, __m256& l, __m256& r)
    {
        alignas(32) float lg[8] = {}, rg[8] = {};
        for (int k = 0; k < n; ++k) {
            lg[k] = left;
            rg[k] = right;
            left += left_increment;
            right += right_increment;
        }
        l = _mm256_load_ps(lg);
        r = _mm256_load_ps(rg);
    }
};

// Gains for the first n lanes, 0 for the others.
__attribute__((target("avx2"))) inline __m256 first_lanes(__m256 gains, int n)
{
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    return _mm256_and_ps(gains, _mm256_castsi256_ps(_mm256_cmpgt_epi32(_mm256_set1_epi32(n), lane)));
}

// Mixes whole groups of eight frames with fixed gains (ramp null) or the
// gains of a ramp; returns how many frames it mixed. Groups whose window
// lies within the data take the window, the rest load each pair.
template <int window, bool ramping, int pair_spacing>
__attribute__((target("avx2"))) int mix_avx2_window(float* left_out, float* right_out, int frames, const int16_t* d,
                                                    int64_t readable, int64_t& position, int64_t step,
                                                    float left_gain, float right_gain, RampGains* ramp)
{
    __m256 left = _mm256_set1_ps(left_gain), right = _mm256_set1_ps(right_gain);
    const GroupLanes& g = lanes_of(step);
    int64_t p = position;
    int j = 0;
    if constexpr (window != 0) {
        // The low halves move on by eight steps a group.
        __m256i sum = low_halves(p + g.lowest, g);
        const __m256i group_step = _mm256_set1_epi32(static_cast<int32_t>(static_cast<uint32_t>(8 * step)));
        for (; j + 8 <= frames; j += 8) {
            const int64_t lowest = p + g.lowest;
            if ((lowest >> 32) + window >= readable)
                break;
            if constexpr (ramping)
                ramp->next8(left, right);
            add8(left_out + j, right_out + j, window8<window, pair_spacing>(d, lowest, sum, g), left, right);
            p += 8 * step;
            sum = _mm256_add_epi32(sum, group_step);
        }
    }
    for (; j + 8 <= frames; j += 8) {
        if constexpr (ramping)
            ramp->next8(left, right);
        add8(left_out + j, right_out + j, gather8<pair_spacing>(d, p, step, g), left, right);
        p += 8 * step;
    }
    // The last frames of the pass as one more group whose other lanes have
    // gains of 0: they read values within the window (or the first lane's
    // pair) and add zeros, which leave the sums as they were (sums are never
    // -0); the rows' spare frames at their end allow the lanes past the run.
    const int n = frames - j;
    if (n > 0) {
        if constexpr (ramping) {
            ramp->next(n, left, right);
        } else {
            left = first_lanes(left, n);
            right = first_lanes(right, n);
        }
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
inline int window_for(int64_t step)
{
    const int64_t size = step < 0 ? -step : step;
    if (size < (int64_t{1} << 32))
        return window_values;
    return pair_spacing == 2 && size < (int64_t{2} << 32) ? 2 * window_values : 0;
}

template <bool ramping, int pair_spacing>
int mix_avx2(float* left_out, float* right_out, int frames, const int16_t* d, int64_t readable, int64_t& position,
             int64_t step, float left_gain, float right_gain, RampGains* ramp)
{
    const int window = window_for<pair_spacing>(step);
    if (window == window_values)
        return mix_avx2_window<window_values, ramping, pair_spacing>(left_out, right_out, frames, d, readable,
                                                                     position, step, left_gain, right_gain, ramp);
    if constexpr (pair_spacing == 2)
        if (window == 2 * window_values)
            return mix_avx2_window<2 * window_values, ramping, pair_spacing>(
                left_out, right_out, frames, d, readable, position, step, left_gain, right_gain, ramp);
    return mix_avx2_window<0, ramping, pair_spacing>(left_out, right_out, frames, d, readable, position, step,
                                                     left_gain, right_gain, ramp);
}

// Asked once, while the program starts; the processor's description is set
// up first, as its constructor may not have run yet.
const bool have_avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
#endif

// The plainest form, one frame at a time into interleaved frames: the
// reference the fast kernels are held to.
struct ReferenceKernel {
    static constexpr bool skips_silence = false;
    static constexpr bool uses_loop_copies = false;
    static constexpr int stride = 2;
    static void steady(float* left_out, float* right_out, int frames, const int16_t* d, int64_t /*readable*/,
                       int64_t& position, int64_t step, float left_gain, float right_gain)
    {
        for (int j = 0; j < frames; ++j) {
            float value = interpolate(d, position);
            left_out[2 * j] += value * left_gain;
            right_out[2 * j] += value * right_gain;
            position += step;
        }
    }
    static void ramp(float* left_out, float* right_out, int frames, const int16_t* d, int64_t /*readable*/,
                     int64_t& position, int64_t step, float& left_gain, float& right_gain, float left_increment,
                     float right_increment)
    {
        for (int j = 0; j < frames; ++j) {
            float value = interpolate(d, position);
            left_out[2 * j] += value * left_gain;
            right_out[2 * j] += value * right_gain;
            left_gain += left_increment;
            right_gain += right_increment;
            position += step;
        }
    }
};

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
                       int64_t& position, int64_t step, float left_gain, float right_gain)
    {
        int64_t p = position;
        if (left_gain == 0.0f && right_gain == 0.0f) {
            position = p + step * frames;
            return;
        }
        int j = 0;
#if defined(XM_AVX2_KERNELS)
        if (have_avx2)
            j = mix_avx2<false, pair_spacing>(left_out, right_out, frames, d, readable, p, step, left_gain, right_gain,
                                              nullptr);
#else
        (void)readable;
#endif
#if defined(__SSE2__)
        const __m128 left = _mm_set1_ps(left_gain), right = _mm_set1_ps(right_gain);
        for (; j + 4 <= frames; j += 4) {
            mix4<pair_spacing>(left_out + j, right_out + j, d, p, step, left, right);
            p += 4 * step;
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
    // The gains still grow by one increment a frame, added one after the
    // other as the reference adds them.
    static void ramp(float* left_out, float* right_out, int frames, const int16_t* d, int64_t readable,
                     int64_t& position, int64_t step, float& left_gain, float& right_gain, float left_increment,
                     float right_increment)
    {
        int j = 0;
        int64_t p = position;
        float lg = left_gain, rg = right_gain;
#if defined(XM_AVX2_KERNELS)
        if (have_avx2) {
            RampGains ramp{lg, rg, left_increment, right_increment};
            j = mix_avx2<true, 1>(left_out, right_out, frames, d, readable, p, step, 0.0f, 0.0f, &ramp);
            lg = ramp.left;
            rg = ramp.right;
        }
#else
        (void)readable;
#endif
#if defined(__SSE2__)
        for (; j + 4 <= frames; j += 4) {
            const float l1 = lg + left_increment, l2 = l1 + left_increment, l3 = l2 + left_increment;
            const float r1 = rg + right_increment, r2 = r1 + right_increment, r3 = r2 + right_increment;
            mix4<1>(left_out + j, right_out + j, d, p, step, _mm_setr_ps(lg, l1, l2, l3), _mm_setr_ps(rg, r1, r2, r3));
            lg = l3 + left_increment;
            rg = r3 + right_increment;
            p += 4 * step;
        }
#endif
        for (; j < frames; ++j) {
            float value = interpolate(d, p);
            left_out[j] += value * lg;
            right_out[j] += value * rg;
            lg += left_increment;
            rg += right_increment;
            p += step;
        }
        position = p;
        left_gain = lg;
        right_gain = rg;
    }
};

// A silent voice in a forward loop (volumes and targets 0, no ramp) only
// moves on: its position after frame_count frames is the sum of the steps,
// brought back into the loop by whole loop lengths, exactly where the passes
// would leave it.
bool skip_silent_loop(Voice& v, int frame_count)
{
    const Sample& s = *v.sample;
    if (v.left_target != 0 || v.right_target != 0 || v.left_current != 0 || v.right_current != 0 ||
        v.ramp_frames_left != 0 || s.loop_type != 1 || s.loop_length == 0 || v.direction != 0 ||
        v.position > s.loop_start + s.loop_length)
        return false;
    const int64_t start = join(s.loop_start, 0);
    const int64_t end = join(s.loop_start + s.loop_length, 0);
    int64_t position = join(v.position, v.position_fraction) + join(v.step_integer, v.step_fraction) * frame_count;
    if (position >= end)
        position = start + (position - start) % join(s.loop_length, 0);
    v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
    v.position_fraction = static_cast<uint32_t>(position);
    return true;
}

// Positions readable past a sample's length or a loop copy's rounds: the
// guard and two zeros, or three more pairs.
constexpr int64_t guard_values = 3;

// A steady pass of a voice inside a short forward loop, mixed on the
// sample's loop copy of pairs: the same two values at the same positions as
// pass after pass on the sample, with their wraps, but in one pass. The
// position then comes back into the loop by whole loop lengths, where those
// passes would leave it. Returns false when the voice is not in such a loop.
template <class Kernel>
bool mix_copy(Voice& v, float* left_out, float* right_out, int remaining, int& done)
{
    const Sample& s = *v.sample;
    if (s.loop_copy == nullptr || v.direction != 0 || v.position < s.loop_start ||
        v.position >= s.loop_start + s.loop_length)
        return false;
    const int64_t start = join(s.loop_start, 0);
    const int64_t step = join(v.step_integer, v.step_fraction);
    int64_t position = join(v.position, v.position_fraction) - start;
    const int64_t distance = join(s.loop_copy_length, 0) - position;
    int frames = remaining;
    if (!product_fits(step, remaining)) {
        const int64_t to_end = (distance + step - 1) / step;
        frames = to_end < remaining ? static_cast<int>(to_end) : remaining;
    } else if (distance <= step * remaining) {
        frames = static_cast<int>(steps_to_cover(distance, step));
    }
    Kernel::template steady<2>(left_out, right_out, frames, s.loop_copy, int64_t{s.loop_copy_length} + guard_values,
                               position, step, static_cast<float>(v.left_target) * gain_scale,
                               static_cast<float>(v.right_target) * gain_scale);
    // Whole loop lengths off the integer part (below 2^32 here) leave the
    // fraction as it is.
    const uint32_t integer = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
    position = start + join(integer % s.loop_length, static_cast<uint32_t>(position));
    v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
    v.position_fraction = static_cast<uint32_t>(position);
    done += frames;
    return true;
}

template <class Kernel>
void mix_voice(Voice& v, float* left_out, float* right_out, int frame_count)
{
    if (Kernel::skips_silence && skip_silent_loop(v, frame_count))
        return;
    int done = 0;
    while (done < frame_count && v.sample != nullptr) {
        const int remaining = frame_count - done;
        float* l = left_out + Kernel::stride * done;
        float* r = right_out + Kernel::stride * done;
        Pass pass = plan_pass(v, remaining);
        int frames = setup_ramp(v, pass.frames);
        if constexpr (Kernel::uses_loop_copies)
            if (v.ramp_frames_left == 0 && mix_copy<Kernel>(v, l, r, remaining, done))
                continue;
        const bool reaches_end = pass.reaches_end && frames == pass.frames;

        const int16_t* d = v.sample->data;
        const int64_t readable = int64_t{v.sample->length} + guard_values;
        int64_t position = join(v.position, v.position_fraction);
        int64_t step = join(v.step_integer, v.step_fraction);
        if (v.direction != 0)
            step = -step;
        if (v.ramp_frames_left != 0) {
            float left_gain = static_cast<float>(v.left_current) * gain_scale;
            float right_gain = static_cast<float>(v.right_current) * gain_scale;
            Kernel::ramp(l, r, frames, d, readable, position, step, left_gain, right_gain, v.left_increment,
                         v.right_increment);
            finish_ramp(v, frames, left_gain, right_gain);
        } else if (frames > 0) {
            Kernel::steady(l, r, frames, d, readable, position, step, static_cast<float>(v.left_target) * gain_scale,
                           static_cast<float>(v.right_target) * gain_scale);
        }
        done += frames;
        if (reaches_end)
            handle_end(v, position);
        v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
        v.position_fraction = static_cast<uint32_t>(position);
    }
}

// Every sounding voice, in order, into the left and right rows.
void mix_planar(float* left_out, float* right_out, int frame_count)
{
    for (Voice& v : xm_voices)
        if (v.sample != nullptr)
            mix_voice<FastKernel>(v, left_out, right_out, frame_count);
}

// Rounds a sum to the nearest integer (ties to even), clips it to 16 bits,
// scales it by 16 / divisor (truncating toward zero).
inline int32_t convert_one(float sum, int32_t divisor)
{
    const long value = std::clamp<long>(std::lrint(sum), -32768, 32767);
    return static_cast<int32_t>(value * 16 / divisor);
}

#if defined(XM_AVX2_KERNELS)
// Eight frames at a time at unity; returns the frames converted.
__attribute__((target("avx2"))) int convert_unity_avx2(float* left, float* right, int16_t* out, uint32_t sums[2])
{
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
        for (uint32_t lane : lanes[side])
            sums[side] += lane;
    return i;
}
#endif

#if defined(__SSE2__)
// Four floats to the nearest integers, ties to even. WebAssembly's SSE2 gives
// _mm_cvtps_epi32 one lrint call a lane; its own rounding and conversion do
// the same in two instructions (they differ only beyond 2^31, which no mix
// sum reaches).
inline __m128i round_to_int32(__m128 value)
{
#if defined(__wasm_simd128__)
    return wasm_i32x4_trunc_sat_f32x4(wasm_f32x4_nearest(value));
#else
    return _mm_cvtps_epi32(value);
#endif
}
#endif

// Converts the left and right rows of one block into interleaved 16-bit
// frames and clears them for the next block; adds the magnitudes of the
// stored left and right samples to sums.
void convert_block(float* left, float* right, int16_t* out, int32_t divisor, uint32_t sums[2])
{
    int i = 0;
#if defined(XM_AVX2_KERNELS)
    if (divisor == 16 && have_avx2)
        i = convert_unity_avx2(left, right, out, sums);
#endif
#if defined(__SSE2__)
    if (divisor == 16) {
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
#endif
    for (; i < XM_BLOCK_FRAMES; ++i) {
        const int32_t l = convert_one(left[i], divisor), r = convert_one(right[i], divisor);
        left[i] = right[i] = 0.0f;
        out[2 * i] = static_cast<int16_t>(l);
        out[2 * i + 1] = static_cast<int16_t>(r);
        sums[0] += static_cast<uint32_t>(l < 0 ? -l : l);
        sums[1] += static_cast<uint32_t>(r < 0 ? -r : r);
    }
}

// Frames after the end of a row of sums that a kernel may add zeros to.
constexpr int spare_frames = 8;

// The right row starts half a page off the left one's page offset: a load
// from the left row whose address matched a pending store to the right row
// in its low 12 bits would wait for that store.
constexpr size_t row_distance(size_t frames)
{
    const size_t floats = (frames + spare_frames + 7) & ~size_t{7};
    return floats + (1024 - floats % 1024 + 512) % 1024;
}

// The rows of sums of the block being rendered, all zero between blocks.
alignas(32) float MixRows[row_distance(XM_BLOCK_FRAMES) + XM_BLOCK_FRAMES + spare_frames];
float* const MixLeft = MixRows;
float* const MixRight = MixRows + row_distance(XM_BLOCK_FRAMES);

}  // namespace

void xm_mix(float* destination, int frame_count)
{
    // The fast kernels sum into rows: the frames go there and come back, each
    // sum added to exactly as in place.
    const size_t distance = row_distance(static_cast<size_t>(frame_count));
    std::vector<float> rows(distance + static_cast<size_t>(frame_count) + spare_frames, 0.0f);
    float* left = rows.data();
    float* right = left + distance;
    for (int j = 0; j < frame_count; ++j) {
        left[j] = destination[2 * j];
        right[j] = destination[2 * j + 1];
    }
    mix_planar(left, right, frame_count);
    for (int j = 0; j < frame_count; ++j) {
        destination[2 * j] = left[j];
        destination[2 * j + 1] = right[j];
    }
}

void xm_mix_reference(float* destination, int frame_count)
{
    for (Voice& v : xm_voices)
        if (v.sample != nullptr)
            mix_voice<ReferenceKernel>(v, destination, destination + 1, frame_count);
}

void xm_render_block()
{
    SongState& s = xm_song;
    const uint32_t k = render_index.load(std::memory_order_relaxed);
    int done = 0;
    while (done < XM_BLOCK_FRAMES) {
        if (s.samples_left_in_tick == 0) {
            xm_tick();
            if (xm_tick_hook != nullptr)
                xm_tick_hook(done);
            s.samples_left_in_tick = std::max<uint32_t>(s.samples_per_tick, 1);
        }
        int n = static_cast<int>(std::min<uint32_t>(s.samples_left_in_tick, XM_BLOCK_FRAMES - done));
        mix_planar(MixLeft + done, MixRight + done, n);
        s.elapsed_ms += static_cast<uint32_t>(20 * n / 882);
        done += n;
        s.samples_left_in_tick -= static_cast<uint32_t>(n);
    }
    BlockStatus[k].time.store(s.elapsed_ms, std::memory_order_relaxed);

    uint32_t divisor = output_divisor.load(std::memory_order_relaxed);
    if (divisor == 0)
        divisor = 16;
    int16_t* out = OutputRing + 2 * XM_BLOCK_FRAMES * k;
    uint32_t sums[2] = {0, 0};
    convert_block(MixLeft, MixRight, out, static_cast<int32_t>(std::min<uint32_t>(divisor, 0x7FFFFFFF)), sums);
    const uint32_t next = (k + 1) % XM_RING_BLOCKS;
    render_index.store(next, std::memory_order_relaxed);
    BlockStatus[next].level.store(((sums[0] >> 10) << 16) | (sums[1] >> 10), std::memory_order_relaxed);
}
