// mixer.cpp -- block rendering and the voice mixer
//
// xm_render_block alternates between ticks of the song and runs of xm_mix,
// so a tick's changes always fall on an exact frame. xm_mix resamples each
// sounding voice with linear interpolation in passes: a pass ends at the
// sample's end or loop point (found in advance, never tested per frame) or at
// the end of a 128-frame volume ramp, so the inner loops carry no tests.
// Runs on the streaming thread once the player has started.
#include <algorithm>
#include <cmath>
#include <cstring>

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

// The float frames of the block being rendered, left then right.
float MixRing[XM_BLOCK_FRAMES * 2];

constexpr int ramp_frames = 128;
constexpr float gain_scale = 1.0f / 255.0f;
constexpr float fraction_scale = 1.0f / 2147483648.0f;  // 2^-31, for the top 31 bits

// 32.32 positions held in one signed 64-bit number: sample lengths stay far
// below 2^31 values (the arena is smaller), so nothing overflows.
inline int64_t join(uint32_t integer, uint32_t fraction)
{
    return static_cast<int64_t>((static_cast<uint64_t>(integer) << 32) | fraction);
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
    int64_t frames = (distance + step - 1) / step;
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

void finish_ramp(Voice& v, int frames, float left_gain, float right_gain)
{
    if (frames == 0)
        return;
    v.left_current = static_cast<uint32_t>(std::lround(left_gain * 255.0f));
    v.right_current = static_cast<uint32_t>(std::lround(right_gain * 255.0f));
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
        if (position >= end)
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

inline float interpolate(const int16_t* d, int64_t position)
{
    const int64_t i = position >> 32;
    const float f = static_cast<float>(static_cast<uint32_t>(position) >> 1) * fraction_scale;
    const float a = static_cast<float>(d[i]);
    return a + f * static_cast<float>(d[i + 1] - d[i]);
}

// ---- the pass kernels ----

// The plainest form, one frame at a time: the reference the fast kernels are
// held to.
struct ReferenceKernel {
    static void steady(float* out, int frames, const int16_t* d, int64_t& position, int64_t step,
                       float left_gain, float right_gain)
    {
        for (int j = 0; j < frames; ++j) {
            float value = interpolate(d, position);
            out[2 * j] += value * left_gain;
            out[2 * j + 1] += value * right_gain;
            position += step;
        }
    }
};

// Fixed gains, two frames per step; a side at gain 0 is not touched, and a
// voice silent on both sides only moves on.
struct FastKernel {
    static void steady(float* out, int frames, const int16_t* d, int64_t& position, int64_t step,
                       float left_gain, float right_gain)
    {
        int64_t p = position;
        if (left_gain == 0.0f && right_gain == 0.0f) {
            position = p + step * frames;
            return;
        }
        const int64_t step2 = 2 * step;
        int j = 0;
        if (left_gain != 0.0f && right_gain != 0.0f) {
            for (; j + 1 < frames; j += 2) {
                float v0 = interpolate(d, p);
                float v1 = interpolate(d, p + step);
                out[2 * j] += v0 * left_gain;
                out[2 * j + 1] += v0 * right_gain;
                out[2 * j + 2] += v1 * left_gain;
                out[2 * j + 3] += v1 * right_gain;
                p += step2;
            }
        } else {
            const int side = left_gain != 0.0f ? 0 : 1;
            const float gain = side == 0 ? left_gain : right_gain;
            float* o = out + side;
            for (; j + 1 < frames; j += 2) {
                float v0 = interpolate(d, p);
                float v1 = interpolate(d, p + step);
                o[2 * j] += v0 * gain;
                o[2 * j + 2] += v1 * gain;
                p += step2;
            }
        }
        if (j < frames) {
            float value = interpolate(d, p);
            if (left_gain != 0.0f)
                out[2 * j] += value * left_gain;
            if (right_gain != 0.0f)
                out[2 * j + 1] += value * right_gain;
            p += step;
        }
        position = p;
    }
};

template <class Kernel>
void mix_voice(Voice& v, float* out, int frame_count)
{
    int done = 0;
    while (done < frame_count && v.sample != nullptr) {
        const int remaining = frame_count - done;
        Pass pass = plan_pass(v, remaining);
        int frames = setup_ramp(v, pass.frames);
        const bool reaches_end = pass.reaches_end && frames == pass.frames;

        const int16_t* d = v.sample->data;
        int64_t position = join(v.position, v.position_fraction);
        int64_t step = join(v.step_integer, v.step_fraction);
        if (v.direction != 0)
            step = -step;
        float* o = out + 2 * done;
        if (v.ramp_frames_left != 0) {
            float left_gain = static_cast<float>(v.left_current) * gain_scale;
            float right_gain = static_cast<float>(v.right_current) * gain_scale;
            const float left_increment = v.left_increment, right_increment = v.right_increment;
            for (int j = 0; j < frames; ++j) {
                float value = interpolate(d, position);
                o[2 * j] += value * left_gain;
                o[2 * j + 1] += value * right_gain;
                left_gain += left_increment;
                right_gain += right_increment;
                position += step;
            }
            finish_ramp(v, frames, left_gain, right_gain);
        } else if (frames > 0) {
            Kernel::steady(o, frames, d, position, step, static_cast<float>(v.left_target) * gain_scale,
                           static_cast<float>(v.right_target) * gain_scale);
        }
        done += frames;
        if (reaches_end)
            handle_end(v, position);
        v.position = static_cast<uint32_t>(static_cast<uint64_t>(position) >> 32);
        v.position_fraction = static_cast<uint32_t>(position);
    }
}

}  // namespace

void xm_mix(float* destination, int frame_count)
{
    for (Voice& v : xm_voices)
        if (v.sample != nullptr)
            mix_voice<FastKernel>(v, destination, frame_count);
}

void xm_mix_reference(float* destination, int frame_count)
{
    for (Voice& v : xm_voices)
        if (v.sample != nullptr)
            mix_voice<ReferenceKernel>(v, destination, frame_count);
}

void xm_render_block()
{
    SongState& s = xm_song;
    const uint32_t k = render_index.load(std::memory_order_relaxed);
    std::memset(MixRing, 0, sizeof MixRing);
    int done = 0;
    while (done < XM_BLOCK_FRAMES) {
        if (s.samples_left_in_tick == 0) {
            xm_tick();
            if (xm_tick_hook != nullptr)
                xm_tick_hook(done);
            s.samples_left_in_tick = s.samples_per_tick;
        }
        int n = static_cast<int>(std::min<uint32_t>(s.samples_left_in_tick, XM_BLOCK_FRAMES - done));
        xm_mix(MixRing + 2 * done, n);
        s.elapsed_ms += static_cast<uint32_t>(20 * n / 882);
        done += n;
        s.samples_left_in_tick -= static_cast<uint32_t>(n);
    }
    BlockStatus[k].time.store(s.elapsed_ms, std::memory_order_relaxed);

    uint32_t divisor = output_divisor.load(std::memory_order_relaxed);
    if (divisor == 0)
        divisor = 16;
    const int64_t d = divisor;
    int16_t* out = OutputRing + 2 * XM_BLOCK_FRAMES * k;
    uint32_t sums[2] = {0, 0};
    for (int i = 0; i < 2 * XM_BLOCK_FRAMES; ++i) {
        long rounded = std::lrint(MixRing[i]);  // ties to even
        rounded = std::clamp<long>(rounded, -32768, 32767);
        int32_t scaled = static_cast<int32_t>(rounded * 16 / d);
        out[i] = static_cast<int16_t>(scaled);
        sums[i & 1] += static_cast<uint32_t>(scaled < 0 ? -scaled : scaled);
    }
    const uint32_t next = (k + 1) % XM_RING_BLOCKS;
    render_index.store(next, std::memory_order_relaxed);
    BlockStatus[next].level.store(((sums[0] >> 10) << 16) | (sums[1] >> 10), std::memory_order_relaxed);
}
