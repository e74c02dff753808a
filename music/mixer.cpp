// mixer.cpp -- block rendering and the voice mixer
//
// xm_render_block alternates between ticks of the song and runs of the
// mixer, so a tick's changes always fall on an exact frame. The mixer
// resamples each sounding voice with linear interpolation in passes: a pass
// ends at the sample's end or loop point (found in advance, never tested per
// frame) or at the end of a 128-frame volume ramp, so the inner loops carry
// no tests. A run goes on to the next tick even past the block's end, as a
// ramp's gains and a pass's positions do not depend on where passes end. The
// sums lie in two rows, left and right, which the conversion turns into
// interleaved 16-bit frames and clears again. xm_mix (interleaved frames,
// for tests and benchmarks) and the plain xm_mix_reference produce the same
// sums bit for bit: the fast mixer mixes eight or four frames per step, only
// moves silent voices on, and runs passes through short loops on the
// loader's loop copies. Its SSE2 and AVX2 kernels (FastKernel, one family
// chosen while the program starts, xm_mix_limit_kernels for tests) and the
// block conversion at unity lie in music/mixer_kernels.h; the plain
// reference kernel lies here.
// Runs on the streaming thread once the player has started.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "music/mixer_kernels.h"
#include "music/music_local.h"

// The mix sums must round the same in every build, so products are never
// fused into additions (here as in the kernels' header).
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
float xm_output_gain = 1.0f;
char music_title[21];
void (*xm_tick_hook)(int frame_in_block) = nullptr;
uint32_t xm_output_rate = 44100;

namespace {

// A volume change ramps over 128 frames at 44100 frames a second (2.9 ms),
// over as long at another rate.
constexpr int ramp_frames = 128;

struct RampLength {
    uint32_t rate;
    int frames;
    float per_frame;  // the gain change a frame of one volume step, 1 / (frames x 255)
};
RampLength ramp_length{44100, ramp_frames, 1.0f / (ramp_frames * 255.0f)};

// Follows the output rate; checked before every run of the mixer, as the
// rate changes only between songs.
void follow_rate() {
    if (ramp_length.rate == xm_output_rate) return;
    const int frames =
        std::max(1, static_cast<int>((uint64_t{ramp_frames} * xm_output_rate + 22050) / 44100));
    ramp_length = {xm_output_rate, frames, 1.0f / (static_cast<float>(frames) * 255.0f)};
}
constexpr float gain_scale = 1.0f / 255.0f;

// 32.32 positions held in one signed 64-bit number: sample lengths stay far
// below 2^31 values (the arena is smaller), so nothing overflows.
inline int64_t join(uint32_t integer, uint32_t fraction) {
    return static_cast<int64_t>((static_cast<uint64_t>(integer) << 32) | fraction);
}

// Steps stay below 2^42 (a voice's frequency is limited) and runs below
// 2^20 frames, so their product fits; anything else takes the division.
inline bool product_fits(int64_t step, int frames) { return step < (int64_t{1} << 42) && frames < (1 << 20); }

// The smallest number of steps that covers distance, for a quotient below
// 2^20 (distance > 0, step > 0): a double estimate, made exact by products,
// as a division of 64-bit numbers takes several times as long.
inline int64_t steps_to_cover(int64_t distance, int64_t step) {
    int64_t q = static_cast<int64_t>(static_cast<double>(distance) / static_cast<double>(step));
    while (q * step < distance) ++q;
    while (q > 0 && (q - 1) * step >= distance) --q;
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
Pass plan_pass(const Voice& v, int remaining) {
    const Sample& s = *v.sample;
    const int64_t position = join(v.position, v.position_fraction);
    const int64_t step = join(v.step_integer, v.step_fraction);
    int64_t distance;
    if (v.direction == 0) {
        uint32_t end = s.loop_start + s.loop_length;
        if (v.position > end) end = s.length;
        distance = join(end, 0) - position;
    } else {
        distance = position - join(s.loop_start, 0);
    }
    if (distance <= 0) return {0, true};
    if (step <= 0) return {remaining, false};
    // Most passes run to the end of the run, which a product shows without
    // the division.
    int64_t frames;
    if (product_fits(step, remaining)) {
        if (distance > step * remaining) return {remaining, false};
        frames = steps_to_cover(distance, step);
    } else {
        frames = (distance + step - 1) / step;
    }
    if (frames <= remaining) return {static_cast<int>(frames), true};
    return {remaining, false};
}

// The volume a ramping side has reached, kept between where the ramp began
// and its target (a float gain a unit in the last place off could otherwise
// round past either).
uint32_t settle(float gain, uint32_t from, uint32_t target) {
    long reached = std::lround(gain * 255.0f);
    return static_cast<uint32_t>(std::clamp<long>(reached, std::min(from, target), std::max(from, target)));
}

// The frames of the ramp that have been mixed.
inline int ramp_frames_done(const Voice& v) {
    return std::max(0, static_cast<int>(v.ramp_total_frames) - static_cast<int>(v.ramp_frames_left));
}

// Sets up (or continues) the volume ramp and returns the frames it allows.
// A ramp runs from the volumes it began at (left_current, right_current) to
// its targets; frame k of it has the gain ramp_gain(first, k, increment)
// however its frames fall into passes. Cut short by new targets, the next
// ramp starts from the volume reached. Kept inline in the passes: a call for
// each pass would cost more than the set-up itself.
__attribute__((always_inline)) inline int setup_ramp(Voice& v, int frames) {
    bool continues = v.ramp_frames_left != 0 && v.right_target == v.ramp_right_target &&
                     v.left_target == v.ramp_left_target;
    if (!continues) {
        if (v.ramp_frames_left != 0) {
            const int k = ramp_frames_done(v);
            v.left_current =
                settle(ramp_gain(static_cast<float>(v.left_current) * gain_scale, k, v.left_increment),
                       v.left_current, v.ramp_left_target);
            v.right_current =
                settle(ramp_gain(static_cast<float>(v.right_current) * gain_scale, k, v.right_increment),
                       v.right_current, v.ramp_right_target);
            v.ramp_frames_left = 0;
        }
        v.ramp_right_target = v.right_target;
        v.ramp_left_target = v.left_target;
        const RampLength& ramp = ramp_length;
        // Between two sounding levels a change the voice update marks moves
        // over the whole tick; to or from silence it takes the usual ramp.
        const bool whole_tick = v.next_ramp_frames != 0 && (v.left_current | v.right_current) != 0 &&
                                (v.left_target | v.right_target) != 0;
        const uint32_t total = whole_tick ? v.next_ramp_frames : static_cast<uint32_t>(ramp.frames);
        const float per_frame = whole_tick ? 1.0f / (static_cast<float>(total) * 255.0f) : ramp.per_frame;
        v.right_increment = 0.0f;
        v.left_increment = 0.0f;
        if (v.right_target != v.right_current) {
            v.right_increment =
                static_cast<float>(static_cast<int>(v.right_target) - static_cast<int>(v.right_current)) *
                per_frame;
            v.ramp_frames_left = total;
        }
        if (v.left_target != v.left_current) {
            v.left_increment =
                static_cast<float>(static_cast<int>(v.left_target) - static_cast<int>(v.left_current)) *
                per_frame;
            v.ramp_frames_left = total;
        }
        v.ramp_total_frames = total;
    }
    if (v.ramp_frames_left != 0) return std::min<int>(frames, static_cast<int>(v.ramp_frames_left));
    return frames;
}

void finish_ramp(Voice& v, int frames) {
    v.ramp_frames_left -= static_cast<uint32_t>(frames);
    if (v.ramp_frames_left == 0) {
        v.left_increment = 0.0f;
        v.right_increment = 0.0f;
        v.left_current = v.left_target;
        v.right_current = v.right_target;
    }
}

// After a pass that reached the end of its stretch: loop, reflect or stop.
void handle_end(Voice& v, int64_t& position) {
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

// ---- the pass kernels ----
//
// A kernel adds the frames of one pass into a left and a right row of sums:
// the fast kernels into separate rows (planar), the reference into the
// interleaved frames it is handed (a stride of 2). d holds the pairs of
// `readable` positions (a sample's length plus its guard and two zeros, or a
// loop copy's rounds and three more); no kernel reads beyond them. The fast
// kernels (FastKernel) are music/mixer_kernels.h's.

// The plainest form, one frame at a time into interleaved frames: the
// reference the fast kernels are held to.
struct ReferenceKernel {
    static constexpr bool skips_silence = false;
    static constexpr bool uses_loop_copies = false;
    static constexpr int stride = 2;
    static void steady(float* left_out, float* right_out, int frames, const int16_t* d, int64_t /*readable*/,
                       int64_t& position, int64_t step, float left_gain, float right_gain) {
        for (int j = 0; j < frames; ++j) {
            float value = interpolate(d, position);
            left_out[2 * j] += value * left_gain;
            right_out[2 * j] += value * right_gain;
            position += step;
        }
    }
    // Frame j of the pass is frame first_frame + j of the ramp.
    static void ramp(float* left_out, float* right_out, int frames, const int16_t* d, int64_t /*readable*/,
                     int64_t& position, int64_t step, const RampGains& gains) {
        for (int j = 0; j < frames; ++j) {
            float value = interpolate(d, position);
            left_out[2 * j] += value * ramp_gain(gains.left, gains.first_frame + j, gains.left_increment);
            right_out[2 * j] += value * ramp_gain(gains.right, gains.first_frame + j, gains.right_increment);
            position += step;
        }
    }
};

// A silent voice in a forward loop (volumes and targets 0, no ramp) only
// moves on: its position after frame_count frames is the sum of the steps,
// brought back into the loop by whole loop lengths, exactly where the passes
// would leave it.
bool skip_silent_loop(Voice& v, int frame_count) {
    const Sample& s = *v.sample;
    if (v.left_target != 0 || v.right_target != 0 || v.left_current != 0 || v.right_current != 0 ||
        v.ramp_frames_left != 0 || s.loop_type != 1 || s.loop_length == 0 || v.direction != 0 ||
        v.position > s.loop_start + s.loop_length)
        return false;
    const int64_t start = join(s.loop_start, 0);
    const int64_t end = join(s.loop_start + s.loop_length, 0);
    int64_t position =
        join(v.position, v.position_fraction) + join(v.step_integer, v.step_fraction) * frame_count;
    if (position >= end) position = start + (position - start) % join(s.loop_length, 0);
    v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
    v.position_fraction = static_cast<uint32_t>(position);
    return true;
}

// Positions readable past a sample's length or a loop copy's rounds: the
// guard and two zeros, or three more pairs.
constexpr int64_t guard_values = 3;

// The gains of a voice's ramp from its next frame on.
inline RampGains ramp_gains(const Voice& v) {
    return {static_cast<float>(v.left_current) * gain_scale, static_cast<float>(v.right_current) * gain_scale,
            v.left_increment, v.right_increment, ramp_frames_done(v)};
}

// A pass of a voice inside a short forward loop, mixed on the sample's loop
// copy of pairs: the same two values at the same positions as pass after pass
// on the sample, with their wraps, but in one pass (a ramp's gains do not
// depend on where passes end). The position then comes back into the loop by
// whole loop lengths, where those passes would leave it. Returns false when
// the voice is not in such a loop.
template <class Kernel>
bool mix_copy(Voice& v, float* left_out, float* right_out, int remaining, int& done) {
    const Sample& s = *v.sample;
    if (s.loop_copy == nullptr || v.direction != 0 || v.position < s.loop_start ||
        v.position >= s.loop_start + s.loop_length)
        return false;
    const int64_t start = join(s.loop_start, 0);
    const int64_t step = join(v.step_integer, v.step_fraction);
    int64_t position = join(v.position, v.position_fraction) - start;
    const int64_t distance = join(s.loop_copy_length, 0) - position;
    int frames = setup_ramp(v, remaining);
    if (!product_fits(step, remaining)) {
        const int64_t to_end = (distance + step - 1) / step;
        if (to_end < frames) frames = static_cast<int>(to_end);
    } else if (distance <= step * frames) {
        frames = static_cast<int>(steps_to_cover(distance, step));
    }
    const int64_t readable = int64_t{s.loop_copy_length} + guard_values;
    if (v.ramp_frames_left != 0) {
        Kernel::template ramp<2>(left_out, right_out, frames, s.loop_copy, readable, position, step,
                                 ramp_gains(v));
        finish_ramp(v, frames);
    } else {
        Kernel::template steady<2>(left_out, right_out, frames, s.loop_copy, readable, position, step,
                                   static_cast<float>(v.left_target) * gain_scale,
                                   static_cast<float>(v.right_target) * gain_scale);
    }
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
void mix_voice(Voice& v, float* left_out, float* right_out, int frame_count) {
    if (Kernel::skips_silence && skip_silent_loop(v, frame_count)) return;
    int done = 0;
    while (done < frame_count && v.sample != nullptr) {
        const int remaining = frame_count - done;
        float* l = left_out + Kernel::stride * done;
        float* r = right_out + Kernel::stride * done;
        if constexpr (Kernel::uses_loop_copies)
            if (mix_copy<Kernel>(v, l, r, remaining, done)) continue;
        Pass pass = plan_pass(v, remaining);
        int frames = setup_ramp(v, pass.frames);
        const bool reaches_end = pass.reaches_end && frames == pass.frames;

        const int16_t* d = v.sample->data;
        const int64_t readable = int64_t{v.sample->length} + guard_values;
        int64_t position = join(v.position, v.position_fraction);
        int64_t step = join(v.step_integer, v.step_fraction);
        if (v.direction != 0) step = -step;
        if (v.ramp_frames_left != 0) {
            Kernel::ramp(l, r, frames, d, readable, position, step, ramp_gains(v));
            finish_ramp(v, frames);
        } else if (frames > 0) {
            Kernel::steady(l, r, frames, d, readable, position, step,
                           static_cast<float>(v.left_target) * gain_scale,
                           static_cast<float>(v.right_target) * gain_scale);
        }
        done += frames;
        if (reaches_end) handle_end(v, position);
        v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
        v.position_fraction = static_cast<uint32_t>(position);
    }
}

// Every sounding voice, in order, into the left and right rows.
void mix_planar(float* left_out, float* right_out, int frame_count) {
    for (Voice& v : xm_voices)
        if (v.sample != nullptr) mix_voice<FastKernel>(v, left_out, right_out, frame_count);
}

// Rounds a sum to the nearest integer (ties to even), clips it to 16 bits,
// scales it by 16 / divisor (truncating toward zero).
inline int32_t convert_one(float sum, int32_t divisor) {
    const long value = std::clamp<long>(std::lrint(sum), -32768, 32767);
    return static_cast<int32_t>(value * 16 / divisor);
}

// Converts the left and right rows of one block into interleaved 16-bit
// frames and clears them for the next block; adds the magnitudes of the
// stored left and right samples to sums.
void convert_block(float* left, float* right, int16_t* out, int32_t divisor, uint32_t sums[2]) {
    if (xm_output_gain != 1.0f) {
        for (int j = 0; j < XM_BLOCK_FRAMES; ++j) {
            left[j] *= xm_output_gain;
            right[j] *= xm_output_gain;
        }
    }
    int i = 0;
    if (divisor == 16) i = convert_unity_fast(left, right, out, sums);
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
constexpr size_t row_distance(size_t frames) {
    const size_t floats = (frames + spare_frames + 7) & ~size_t{7};
    return floats + (1024 - floats % 1024 + 512) % 1024;
}

// The rows of sums: a run of the mixer that crosses a block's end goes on
// into the next block's frames (at most a block of them), so that a tick
// costs one pass of each voice, not two. Blocks follow one another along the
// rows, so the frames mixed ahead are in place for the next block; only
// after the last block the rows hold do they move back to the start. Between
// blocks the rows hold only those frames; the rest is zero.
constexpr int row_blocks = 4;
constexpr int row_frames = (row_blocks + 1) * XM_BLOCK_FRAMES;
alignas(32) float MixRows[row_distance(row_frames) + row_frames + spare_frames];
float* const MixLeft = MixRows;
float* const MixRight = MixRows + row_distance(row_frames);
int block_start = 0;  // where the next block's frames begin in the rows
int mixed_ahead = 0;  // how many of them are mixed already

}  // namespace

void xm_mix(float* destination, int frame_count) {
    follow_rate();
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

void xm_mix_reference(float* destination, int frame_count) {
    follow_rate();
    for (Voice& v : xm_voices)
        if (v.sample != nullptr) mix_voice<ReferenceKernel>(v, destination, destination + 1, frame_count);
}

void xm_mix_reset() {
    block_start = 0;
    mixed_ahead = 0;
    std::memset(MixRows, 0, sizeof MixRows);
}

int xm_mix_limit_kernels(int level) {
    kernels_in_use = std::clamp(level, 0, kernels_available);
    return kernels_in_use;
}

const char* xm_kernel_family_name(int level) {
    switch (level) {
    case XM_KERNELS_PLAIN: return "plain";
    case XM_KERNELS_SSE2: return "SSE2";
    case XM_KERNELS_AVX2: return "AVX2";
    default: return "none";
    }
}

void xm_render_block() {
    SongState& s = xm_song;
    const uint32_t k = render_index.load(std::memory_order_relaxed);
    follow_rate();
    float* const left = MixLeft + block_start;
    float* const right = MixRight + block_start;
    const int room = row_frames - block_start;  // frames of the rows from the block's start
    int done = 0;
    int mixed = mixed_ahead;  // the block's frames mixed so far, and beyond
    while (done < XM_BLOCK_FRAMES) {
        if (s.samples_left_in_tick == 0) {
            xm_tick();
            if (xm_tick_hook != nullptr) xm_tick_hook(done);
            s.samples_left_in_tick = std::max<uint32_t>(s.samples_per_tick, 1);
        }
        int n = static_cast<int>(std::min<uint32_t>(s.samples_left_in_tick, XM_BLOCK_FRAMES - done));
        // The tick's frames up to the next tick, as far as the rows reach.
        if (done >= mixed) {
            mixed = done + static_cast<int>(std::min<uint32_t>(s.samples_left_in_tick, room - done));
            mix_planar(left + done, right + done, mixed - done);
        }
        s.elapsed_ms += static_cast<uint32_t>(1000 * n) / xm_output_rate;
        done += n;
        s.samples_left_in_tick -= static_cast<uint32_t>(n);
    }
    BlockStatus[k].time.store(s.elapsed_ms, std::memory_order_relaxed);

    uint32_t divisor = output_divisor.load(std::memory_order_relaxed);
    if (divisor == 0) divisor = 16;
    int16_t* out = OutputRing + 2 * XM_BLOCK_FRAMES * k;
    uint32_t sums[2] = {0, 0};
    convert_block(left, right, out, static_cast<int32_t>(std::min<uint32_t>(divisor, 0x7FFFFFFF)), sums);
    mixed_ahead = mixed - XM_BLOCK_FRAMES;
    block_start += XM_BLOCK_FRAMES;
    if (block_start == row_blocks * XM_BLOCK_FRAMES) {
        // The next block's frames mixed already move to the rows' start.
        block_start = 0;
        const size_t bytes = sizeof(float) * static_cast<size_t>(mixed_ahead);
        for (float* row : {MixLeft, MixRight}) {
            std::memcpy(row, row + row_blocks * XM_BLOCK_FRAMES, bytes);
            std::memset(row + row_blocks * XM_BLOCK_FRAMES, 0, bytes);
        }
    }
    const uint32_t next = (k + 1) % XM_RING_BLOCKS;
    render_index.store(next, std::memory_order_relaxed);
    BlockStatus[next].level.store(((sums[0] >> 10) << 16) | (sums[1] >> 10), std::memory_order_relaxed);
}
