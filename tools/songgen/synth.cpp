// synth.cpp -- turns an instrument's recipe into sample values
//
// Additive samples are sums of sine partials, each of which completes a whole
// number of periods over the sample, so a loop over the whole sample has no
// seam; partials above half the sample rate are left out (no aliasing in the
// sample itself). A detuned ensemble is several such voices whose
// fundamentals complete a few periods more or fewer than the base voice.
// Drums are computed in time: a sine whose pitch falls exponentially from a
// start to an end frequency, plus white noise through one-pole high- and
// low-pass filters, each with its own exponential decay, then an optional
// tanh drive and a short fade at the very end so the one-shot ends in silence.
// Random numbers come from a xorshift generator seeded by the recipe.
#include "tools/songgen/song.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653005986;  // Hz, the pitch of a C-4 cell
constexpr double kXmBaseRate = 8363.0;          // Hz at C-4 with relative note 0

struct Random {
    std::uint32_t state;
    double next() {  // -1..1
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<double>(state) / 2147483648.0 - 1.0;
    }
};

// Amplitude of partial k (1-based) for a shape.
double shape_partial(const SongSynth& s, int k) {
    if (!s.harmonics.empty()) return k <= static_cast<int>(s.harmonics.size()) ? s.harmonics[k - 1] : 0.0;
    if (s.shape == "sine") return k == 1 ? 1.0 : 0.0;
    if (s.shape == "saw") return 1.0 / k;
    if (s.shape == "square") return k % 2 ? 1.0 / k : 0.0;
    if (s.shape == "triangle") return k % 2 ? ((k / 2) % 2 ? -1.0 : 1.0) / (double(k) * k) : 0.0;
    // pulse: the Fourier series of a rectangle of the given width
    return 2.0 * std::sin(kPi * k * s.width) / (kPi * k);
}

// Magnitude of a two-pole low-pass at partial k, corner in harmonics.
double lowpass(const SongSynth& s, int k) {
    if (s.cutoff <= 0) return 1.0;
    double r = k / s.cutoff;
    return 1.0 / std::sqrt((1 - r * r) * (1 - r * r) + (r / s.resonance) * (r / s.resonance));
}

std::vector<double> additive(const SongSynth& s) {
    const int length = s.cycle * s.cycles;
    std::vector<double> out(static_cast<std::size_t>(length), 0.0);
    Random random{s.seed * 2654435761u | 1u};
    const bool ensemble = s.spread.size() > 1;
    for (int offset : s.spread) {
        const int periods = s.cycles + offset;  // of this voice's fundamental over the sample
        for (int k = 1; 2 * k * periods < length; ++k) {
            double a = shape_partial(s, k) * lowpass(s, k);
            if (a == 0) continue;
            // one voice keeps the shape's own phases; an ensemble spreads them
            double phase = ensemble ? kPi * random.next() : 0.0;
            double w = 2.0 * kPi * k * periods / length;
            for (int t = 0; t < length; ++t) out[static_cast<std::size_t>(t)] += a * std::sin(w * t + phase);
        }
    }
    return out;
}

std::vector<double> drum(const SongSynth& s) {
    const int length = std::max(1, static_cast<int>(std::lround(s.length * s.rate)));
    std::vector<double> out(static_cast<std::size_t>(length), 0.0);
    Random random{s.seed * 2654435761u | 1u};
    double phase = 0, hp_state = 0, hp_last = 0, lp_state = 0;
    const double dt = 1.0 / s.rate;
    // one-pole coefficients
    const double hp_a = s.noise_highpass > 0 ? 1.0 / (1.0 + 2 * kPi * s.noise_highpass * dt) : 1.0;
    const double lp_a = s.noise_lowpass > 0 ? 1.0 - std::exp(-2 * kPi * s.noise_lowpass * dt) : 1.0;
    for (int i = 0; i < length; ++i) {
        const double t = i * dt;
        double value = 0;
        if (s.tone_level > 0) {
            double f = s.tone_end + (s.tone_start - s.tone_end) * std::exp(-t / s.tone_sweep);
            value += s.tone_level * std::exp(-t / s.tone_decay) * std::sin(phase);
            phase += 2 * kPi * f * dt;
        }
        if (s.noise_level > 0) {
            double n = random.next();
            if (s.noise_highpass > 0) {
                hp_state = hp_a * (hp_state + n - hp_last);
                hp_last = n;
                n = hp_state;
            }
            lp_state += lp_a * (n - lp_state);
            value += s.noise_level * std::exp(-t / s.noise_decay) * lp_state;
        }
        if (s.drive > 0) value = std::tanh(s.drive * value) / std::tanh(s.drive);
        out[static_cast<std::size_t>(i)] = value;
    }
    // the last 3 ms fade to silence: a one-shot that stops on a value clicks
    const int fade = std::min(length, static_cast<int>(0.003 * s.rate) + 1);
    for (int i = 0; i < fade; ++i)
        out[static_cast<std::size_t>(length - 1 - i)] *= static_cast<double>(i) / fade;
    return out;
}

}  // namespace

SongSample song_synthesise(const SongInstrument& instrument) {
    const SongSynth& s = instrument.synth;
    std::vector<double> wave = s.kind == SONG_SYNTH_DRUM ? drum(s) : additive(s);
    double loudest = 0;
    for (double v : wave) loudest = std::max(loudest, std::fabs(v));
    const double full = s.bits == 16 ? 32767.0 : 127.0;
    const double gain = loudest > 0 ? s.peak * full / loudest : 0.0;
    SongSample out;
    out.values.reserve(wave.size());
    for (double v : wave) out.values.push_back(static_cast<int>(std::lround(v * gain)));
    if (s.loop != SONG_LOOP_NONE) {
        out.loop_start = 0;
        out.loop_length = static_cast<int>(out.values.size());
    }
    // the rate at which a C-4 cell must play the sample, as relative note and
    // finetune above the format's 8363 Hz. The finetune byte counts 1/128
    // semitone, but FastTracker II and players true to it use only its top
    // five bits (1/16 semitone), so it is kept to multiples of 8: every player
    // then tunes the sample alike. The cycles of 64, 128 and 256 values all
    // come out 2 cents below concert pitch, and so in tune with each other.
    const double rate = s.kind == SONG_SYNTH_DRUM ? s.rate : kMiddleC * s.cycle;
    const double semitones = 12.0 * std::log2(rate / kXmBaseRate);
    const long sixteenths = std::lround(semitones * 16.0);
    out.relative_note = static_cast<int>(std::lround(static_cast<double>(sixteenths) / 16.0));
    out.finetune = static_cast<int>(sixteenths - 16L * out.relative_note) * 8;
    out.finetune = std::clamp(out.finetune, -128, 120);
    return out;
}
