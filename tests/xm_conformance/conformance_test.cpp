// conformance_test.cpp -- our engine against libopenmpt on real modules
//
// For every corpus module both engines play the song from its start, for
// 2000 rows or until it first comes round to a row it already played,
// whichever is first:
//   - timeline: the (order, row) of every row played, in order, and the ticks
//     that each row lasts, must be the same in both;
//   - loudness: with the rows paired by that timeline, the RMS of each row's
//     frames in our render and in libopenmpt's must correlate at 0.95 or more.
// Every difference is a fault to find. A few small modules of our own
// (fixtures/) add the effects that the corpus hardly uses; two of them play
// one clear tone at a time, and there the pitch of each row must agree within
// 1 % as well.
//
// libopenmpt renders at 44100 Hz, stereo, 16-bit, with linear interpolation
// (filter length 2), stereo separation 100 %, master gain 0, and its volume
// ramping set to strength 3 (about 3 ms, close to our 128-frame ramps). It
// stops at the end of the song (repeat count 0, play.at_end "stop").
#include <gtest/gtest.h>

#include <libopenmpt/libopenmpt.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "music/xm.h"
#include "music/xm_offline.h"
#include "tests/xm_conformance/openmpt_reference.h"
#include "tests/xm_corpus/corpus_modules.h"

namespace {

constexpr int frame_rate = 44100;
constexpr size_t longest_timeline = 2000;  // rows
constexpr double correlation_floor = 0.95;
// Never render more than this much song time looking for the rows.
constexpr uint64_t longest_render = uint64_t{30} * 60 * frame_rate;

// ---- what each engine played ----

struct RowPlayed {
    int order = 0;
    int row = 0;
    int ticks = 0;
    uint64_t start = 0;         // frame of the row's first tick
    double sum_of_squares = 0;  // over both sides of every frame of the row
    uint64_t frames = 0;
    int rises = 0;  // times the sum of both sides rose through zero: the pitch

    double rms() const { return frames == 0 ? 0.0 : std::sqrt(sum_of_squares / (2.0 * frames)); }
    double cycles_per_frame() const { return frames == 0 ? 0.0 : static_cast<double>(rises) / frames; }
};

// Counts a rise through zero once the signal has been below -threshold and
// then above +threshold, so that noise near zero does not count.
struct RiseCounter {
    static constexpr int threshold = 64;
    int sign = 0;
    bool rose(int value) {
        if (value < -threshold) {
            sign = -1;
        } else if (value > threshold) {
            const bool rising = sign < 0;
            sign = 1;
            return rising;
        }
        return false;
    }
};

struct Timeline {
    std::vector<RowPlayed> rows;
    bool came_round = false;  // ended because the song looped (not at the row limit)
    // libopenmpt only: the energy of every step of peer_step frames, and the
    // frames of one tick in each row, for cutting a row in two afterwards.
    std::vector<double> step_energy;
    std::vector<int> step_rises;
    std::vector<double> tick_frames;
};

// ---- our engine, through the offline renderer ----

struct OurCapture {
    Timeline* timeline;
    bool ended = false;
    uint64_t end_frame = 0;
};

void on_our_tick(uint64_t frame, void* user) {
    OurCapture& capture = *static_cast<OurCapture*>(user);
    if (capture.ended) return;
    std::vector<RowPlayed>& rows = capture.timeline->rows;
    if (xm_offline_tick() == 0) {
        if (xm_offline_looped() || rows.size() == longest_timeline) {
            capture.timeline->came_round = xm_offline_looped() != 0;
            capture.ended = true;
            capture.end_frame = frame;
            return;
        }
        RowPlayed played;
        played.order = xm_offline_order();
        played.row = xm_offline_row();
        played.start = frame;
        rows.push_back(played);
    }
    if (!rows.empty()) rows.back().ticks += 1;
}

Timeline play_ours(const std::vector<unsigned char>& bytes) {
    Timeline timeline;
    OurCapture capture{&timeline};
    xm_offline_observe_ticks(on_our_tick, &capture);
    if (xm_offline_open(bytes.data(), bytes.size()) == 1) {
        size_t current = 0;
        uint64_t frame = 0;
        RiseCounter rises;
        while (!capture.ended && frame < longest_render) {
            const int16_t* block = xm_offline_render_block();
            // The observer has seen every tick that starts in this block.
            for (int i = 0; i < XM_BLOCK_FRAMES; ++i, ++frame) {
                if (capture.ended && frame >= capture.end_frame) break;
                while (current + 1 < timeline.rows.size() && timeline.rows[current + 1].start <= frame)
                    ++current;
                if (timeline.rows.empty()) continue;
                RowPlayed& row = timeline.rows[current];
                const double left = block[2 * i], right = block[2 * i + 1];
                row.sum_of_squares += left * left + right * right;
                row.frames += 1;
                row.rises += rises.rose(block[2 * i] + block[2 * i + 1]);
            }
        }
    }
    xm_offline_close();
    xm_offline_observe_ticks(nullptr, nullptr);
    return timeline;
}

// ---- libopenmpt ----

// libopenmpt tells the row it plays but not the tick: the song is read in
// small steps and a row starts in the step where the position changes. Its
// length in ticks is its length in frames over the frames of one tick at its
// tempo (a row's tempo is set on its first tick), which a step's error of a
// few frames cannot change.
constexpr int peer_step = 8;

Timeline play_peer(const std::vector<unsigned char>& bytes) {
    Timeline timeline;
    std::ostringstream log;
    openmpt::module module(bytes.data(), bytes.size(), log);
    openmpt_reference_settings(module);
    module.set_repeat_count(0);
    module.ctl_set_text("play.at_end", "stop");

    std::vector<RowPlayed>& rows = timeline.rows;
    auto close_row = [&](uint64_t end) {
        if (rows.empty()) return;
        RowPlayed& last = rows.back();
        last.ticks = static_cast<int>(
            std::lround(static_cast<double>(end - last.start) / timeline.tick_frames.back()));
    };

    int16_t buffer[2 * peer_step];
    uint64_t frame = 0;
    RiseCounter rises;
    while (frame < longest_render) {
        const size_t n = module.read_interleaved_stereo(frame_rate, peer_step, buffer);
        if (n == 0) {
            timeline.came_round = true;
            break;
        }
        const int order = module.get_current_order(), row = module.get_current_row();
        if (rows.empty() || rows.back().order != order || rows.back().row != row) {
            close_row(frame);
            if (rows.size() == longest_timeline) break;
            RowPlayed played;
            played.order = order;
            played.row = row;
            played.start = frame;
            rows.push_back(played);
            timeline.tick_frames.push_back(2.5 * frame_rate / module.get_current_tempo());
        }
        double energy = 0;
        int rose = 0;
        for (size_t i = 0; i < n; ++i) {
            const double left = buffer[2 * i], right = buffer[2 * i + 1];
            energy += left * left + right * right;
            rose += rises.rose(buffer[2 * i] + buffer[2 * i + 1]);
        }
        timeline.step_energy.push_back(energy);
        timeline.step_rises.push_back(rose);
        rows.back().sum_of_squares += energy;
        rows.back().rises += rose;
        rows.back().frames += n;
        frame += n;
    }
    if (rows.size() <= longest_timeline) close_row(frame);
    // At the end of the song libopenmpt moves to the row it would come round
    // to before it stops: that row is never played.
    if (timeline.came_round && !rows.empty() && rows.back().ticks == 0) {
        rows.pop_back();
        timeline.tick_frames.pop_back();
    }
    return timeline;
}

// A row that plays twice in a row (a pattern loop over one row) keeps its
// position, so libopenmpt's timeline shows it once, lasting as long as both.
// Where our timeline has such a repeat and libopenmpt's row lasts exactly as
// many ticks as our repeats together, cut it the same way.
Timeline cut_repeats_like(const Timeline& ours, const Timeline& peer) {
    Timeline cut = peer;
    cut.rows.clear();
    cut.tick_frames.clear();
    size_t i = 0;
    for (size_t j = 0; j < peer.rows.size(); ++j) {
        const RowPlayed& whole = peer.rows[j];
        size_t repeats = 0;
        int ticks = 0;
        while (i + repeats < ours.rows.size() && ours.rows[i + repeats].order == whole.order &&
               ours.rows[i + repeats].row == whole.row)
            ticks += ours.rows[i + repeats++].ticks;
        if (repeats < 2 || ticks != whole.ticks) {
            cut.rows.push_back(whole);
            cut.tick_frames.push_back(peer.tick_frames[j]);
            i += 1;
            continue;
        }
        const uint64_t end = whole.start + whole.frames;
        uint64_t start = whole.start;
        int ticks_so_far = 0;
        for (size_t k = 0; k < repeats; ++k) {
            ticks_so_far += ours.rows[i + k].ticks;
            // Cut at a step: rows start at steps, the energy is kept per step.
            const uint64_t part_end =
                k + 1 == repeats ? end
                                 : (whole.start +
                                    static_cast<uint64_t>(std::llround(peer.tick_frames[j] * ticks_so_far))) /
                                       peer_step * peer_step;
            RowPlayed part;
            part.order = whole.order;
            part.row = whole.row;
            part.ticks = ours.rows[i + k].ticks;
            part.start = start;
            part.frames = part_end - start;
            for (uint64_t step = start / peer_step; step < (part_end + peer_step - 1) / peer_step; ++step) {
                part.sum_of_squares += peer.step_energy[step];
                part.rises += peer.step_rises[step];
            }
            cut.rows.push_back(part);
            cut.tick_frames.push_back(peer.tick_frames[j]);
            start = part_end;
        }
        i += repeats;
    }
    return cut;
}

// ---- comparison ----

struct Comparison {
    size_t compared = 0;  // rows paired before the first divergence
    bool diverged = false;
    int order = 0, row = 0;  // our (order, row) at the divergence
    std::string divergence;  // what differs there
    double correlation = 0;
    // Of the paired rows that sound one clear tone: the one whose pitch
    // differs most, and our pitch over libopenmpt's there.
    int pitch_row = -1;
    double pitch_ratio = 1;
};

double pearson(const std::vector<double>& a, const std::vector<double>& b) {
    const size_t n = a.size();
    double mean_a = 0, mean_b = 0;
    for (size_t i = 0; i < n; ++i) {
        mean_a += a[i];
        mean_b += b[i];
    }
    mean_a /= n;
    mean_b /= n;
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - mean_a) * (b[i] - mean_b);
        aa += (a[i] - mean_a) * (a[i] - mean_a);
        bb += (b[i] - mean_b) * (b[i] - mean_b);
    }
    if (aa == 0 || bb == 0) return aa == bb ? 1.0 : 0.0;
    return ab / std::sqrt(aa * bb);
}

Comparison compare(const Timeline& ours, const Timeline& peer) {
    Comparison result;
    const size_t common = std::min(ours.rows.size(), peer.rows.size());
    size_t i = 0;
    for (; i < common; ++i) {
        const RowPlayed& a = ours.rows[i];
        const RowPlayed& b = peer.rows[i];
        std::ostringstream what;
        if (a.order != b.order || a.row != b.row)
            what << "we play order " << a.order << " row " << a.row << ", libopenmpt order " << b.order
                 << " row " << b.row;
        else if (a.ticks != b.ticks)
            what << "the row lasts " << a.ticks << " ticks here, " << b.ticks << " in libopenmpt";
        if (!what.str().empty()) {
            result.diverged = true;
            result.order = a.order;
            result.row = a.row;
            result.divergence = what.str();
            break;
        }
    }
    if (!result.diverged && ours.rows.size() != peer.rows.size()) {
        const RowPlayed& last = ours.rows.empty() ? RowPlayed{} : ours.rows[common == 0 ? 0 : common - 1];
        std::ostringstream what;
        what << "after row " << common << " (order " << last.order << " row " << last.row << ") "
             << (ours.rows.size() < peer.rows.size() ? "we come round, libopenmpt goes on"
                                                     : "libopenmpt stops, we go on");
        const RowPlayed& next = ours.rows.size() < peer.rows.size() ? peer.rows[common] : ours.rows[common];
        what << " to order " << next.order << " row " << next.row;
        result.diverged = true;
        result.order = last.order;
        result.row = last.row;
        result.divergence = what.str();
    }
    result.compared = i;
    std::vector<double> our_rms, peer_rms;
    for (size_t k = 0; k < result.compared; ++k) {
        our_rms.push_back(ours.rows[k].rms());
        peer_rms.push_back(peer.rows[k].rms());
    }
    result.correlation = result.compared < 2 ? 0.0 : pearson(our_rms, peer_rms);
    for (size_t k = 0; k < result.compared; ++k) {
        const RowPlayed& a = ours.rows[k];
        const RowPlayed& b = peer.rows[k];
        if (a.rms() < 300 || b.rms() < 300 || a.rises < 100 || b.rises < 100) continue;
        const double ratio = a.cycles_per_frame() / b.cycles_per_frame();
        if (std::fabs(std::log(ratio)) > std::fabs(std::log(result.pitch_ratio))) {
            result.pitch_ratio = ratio;
            result.pitch_row = static_cast<int>(k);
        }
    }
    return result;
}

std::string describe(const Comparison& result) {
    if (!result.diverged) return "none";
    return "order " + std::to_string(result.order) + " row " + std::to_string(result.row) + ": " +
           result.divergence;
}

// Our own small modules of effects that the corpus hardly uses (pattern
// loops, pattern delays, breaks and jumps together; volume effects and
// envelopes; pitch effects on both period tables), from make_fixtures.py.
const char* const fixture_modules[] = {"flow_control", "volume_effects", "pitch_linear", "pitch_amiga"};
// The pitch fixtures play one clear tone at a time: there the pitch of every
// row (counted from the signal's rises through zero) is compared as well.
const char* const pitch_fixtures[] = {"pitch_linear", "pitch_amiga"};
constexpr double pitch_tolerance = 0.01;

bool is_pitch_fixture(const std::string& module) {
    for (const char* fixture : pitch_fixtures)
        if (module == fixture) return true;
    return false;
}

Comparison play_both(const std::string& module, const std::vector<unsigned char>& bytes) {
    const Timeline ours = play_ours(bytes);
    const Timeline peer = cut_repeats_like(ours, play_peer(bytes));
    EXPECT_FALSE(ours.rows.empty()) << "our engine played no row";
    EXPECT_FALSE(peer.rows.empty()) << "libopenmpt played no row";
    const Comparison result = compare(ours, peer);
    std::printf(
        "%-28s rows compared %4zu (ours %4zu%s, libopenmpt %4zu%s)  first divergence: %s  correlation %.4f",
        module.c_str(), result.compared, ours.rows.size(), ours.came_round ? " to the loop" : "",
        peer.rows.size(), peer.came_round ? " to the end" : "", describe(result).c_str(), result.correlation);
    if (is_pitch_fixture(module) && result.pitch_row >= 0)
        std::printf("  pitch at most %+.2f %% off (order %d row %d)", 100 * (result.pitch_ratio - 1),
                    ours.rows[result.pitch_row].order, ours.rows[result.pitch_row].row);
    std::printf("\n");
    std::fflush(stdout);

    // QV_CONFORMANCE_DUMP=folder writes each module's rows side by side, for
    // finding where two renders part.
    if (const char* dump = std::getenv("QV_CONFORMANCE_DUMP"); dump != nullptr && dump[0] != '\0') {
        FILE* file = std::fopen((std::string(dump) + "/" + module + ".rows").c_str(), "w");
        if (file != nullptr) {
            std::fprintf(
                file,
                "# index order row ticks start rms peer_order peer_row peer_ticks peer_start peer_rms "
                "rises peer_rises\n");
            for (size_t k = 0; k < std::max(ours.rows.size(), peer.rows.size()); ++k) {
                const RowPlayed a = k < ours.rows.size() ? ours.rows[k] : RowPlayed{};
                const RowPlayed b = k < peer.rows.size() ? peer.rows[k] : RowPlayed{};
                std::fprintf(file, "%zu %d %d %d %llu %.1f %d %d %d %llu %.1f %d %d\n", k, a.order, a.row,
                             a.ticks, static_cast<unsigned long long>(a.start), a.rms(), b.order, b.row,
                             b.ticks, static_cast<unsigned long long>(b.start), b.rms(), a.rises, b.rises);
            }
            std::fclose(file);
        }
    }
    return result;
}

std::vector<unsigned char> read_module(const std::string& module) {
    for (const char* fixture : fixture_modules)
        if (module == fixture) {
            std::vector<unsigned char> bytes;
            FILE* file = std::fopen((std::string(QV_XM_FIXTURES) + "/" + module + ".xm").c_str(), "rb");
            if (file == nullptr) return bytes;
            for (int c; (c = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
            std::fclose(file);
            return bytes;
        }
    return xm_corpus_read(module);
}

class Conformance : public testing::TestWithParam<const char*> {};

TEST_P(Conformance, TimelineAndLoudnessMatchLibopenmpt) {
    const std::string module = GetParam();
    const std::vector<unsigned char> bytes = read_module(module);
    ASSERT_FALSE(bytes.empty()) << "no " << module << ".xm in " << xm_corpus_dir() << " or the fixtures";

    const Comparison result = play_both(module, bytes);
    RecordProperty("rows_compared", static_cast<int>(result.compared));
    RecordProperty("correlation", std::to_string(result.correlation));

    EXPECT_FALSE(result.diverged) << describe(result);
    // A timeline that parts at once leaves nothing to compare the loudness on.
    EXPECT_GE(result.compared, 16u);
    if (is_pitch_fixture(module)) {
        // One tone at one level throughout: the rows' loudness hardly varies,
        // their pitch does.
        EXPECT_GE(result.pitch_row, 0) << "no row sounded a clear tone";
        EXPECT_LT(std::fabs(result.pitch_ratio - 1), pitch_tolerance)
            << "row " << result.pitch_row << " sounds " << 100 * (result.pitch_ratio - 1)
            << " % off libopenmpt's pitch";
    } else {
        EXPECT_GE(result.correlation, correlation_floor)
            << "row loudness over " << result.compared << " rows";
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Conformance, testing::ValuesIn(fixture_modules),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param);
                         });

INSTANTIATE_TEST_SUITE_P(Corpus, Conformance, testing::ValuesIn(xm_corpus_modules),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return xm_corpus_test_name(info.param);
                         });

}  // namespace
