// xm_writer.cpp -- lays a song out as an Extended Module (FastTracker II's
// XM, version 1.04), little-endian throughout
//
//   header      "Extended Module: ", title (20), 0x1A, tracker name (20),
//               version 0x0104, header size 276, song length, restart,
//               channels, patterns, instruments, flags (1 = linear
//               frequencies), speed, BPM, order table (256)
//   patterns    9-byte header (size 9, packing 0, rows, packed size), then the
//               cells packed: a cell with all five fields is written plain,
//               any other as a mask byte 0x80 | present fields, then those
//   instruments 263-byte header with one sample (keyboard map, envelopes,
//               auto-vibrato, fade-out), a 40-byte sample header, then the
//               sample data as differences from value to value
#include "tools/songgen/song.h"

#include <algorithm>

namespace {

class Bytes {
public:
    void u8(int v) { data.push_back(static_cast<std::uint8_t>(v & 0xFF)); }
    void u16(int v) {
        u8(v);
        u8(v >> 8);
    }
    void u32(std::uint32_t v) {
        u16(static_cast<int>(v & 0xFFFF));
        u16(static_cast<int>(v >> 16));
    }
    void text(const std::string& s, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) u8(i < s.size() ? s[i] : 0);
    }
    std::vector<std::uint8_t> data;
};

void write_envelope(Bytes& out, const SongEnvelope& e) {
    for (std::size_t i = 0; i < 12; ++i) {
        out.u16(i < e.points.size() ? e.points[i].tick : 0);
        out.u16(i < e.points.size() ? e.points[i].value : 0);
    }
}

int envelope_type(const SongEnvelope& e) {
    if (e.points.empty()) return 0;
    return 1 | (e.sustain >= 0 ? 2 : 0) | (e.loop_start >= 0 ? 4 : 0);
}

}  // namespace

std::vector<std::uint8_t> song_write_xm(const Song& song) {
    Bytes out;
    out.text("Extended Module: ", 17);
    out.text(song.title, 20);
    out.u8(0x1A);
    out.text("songgen (QUORVANE)", 20);
    out.u16(0x0104);
    out.u32(276);
    out.u16(static_cast<int>(song.order.size()));
    out.u16(song.restart);
    // the format's players expect an even channel count
    const int channels = song.channels + (song.channels % 2);
    out.u16(channels);
    out.u16(static_cast<int>(song.patterns.size()));
    out.u16(static_cast<int>(song.instruments.size()));
    out.u16(1);
    out.u16(song.speed);
    out.u16(song.bpm);
    for (int i = 0; i < 256; ++i)
        out.u8(i < static_cast<int>(song.order.size()) ? song.order[static_cast<std::size_t>(i)] : 0);

    for (const SongPattern& p : song.patterns) {
        Bytes packed;
        for (int row = 0; row < p.rows; ++row)
            for (int ch = 0; ch < channels; ++ch) {
                SongCell c{};
                if (ch < song.channels) c = p.cells[static_cast<std::size_t>(row) * song.channels + ch];
                const int fields[5] = {c.note, c.instrument, c.volume, c.effect, c.parameter};
                int mask = 0;
                for (int f = 0; f < 5; ++f)
                    if (fields[f]) mask |= 1 << f;
                if (mask == 0x1F) {
                    for (int f : fields) packed.u8(f);
                } else {
                    packed.u8(0x80 | mask);
                    for (int f = 0; f < 5; ++f)
                        if (mask & (1 << f)) packed.u8(fields[f]);
                }
            }
        out.u32(9);
        out.u8(0);
        out.u16(p.rows);
        out.u16(static_cast<int>(packed.data.size()));
        out.data.insert(out.data.end(), packed.data.begin(), packed.data.end());
    }

    for (const SongInstrument& ins : song.instruments) {
        const SongSample sample = song_synthesise(ins);
        const std::size_t start = out.data.size();
        out.u32(263);
        out.text(ins.title, 22);
        out.u8(0);
        out.u16(1);
        out.u32(40);
        for (int n = 0; n < 96; ++n) out.u8(0);  // every note plays sample 0
        write_envelope(out, ins.volume_envelope);
        write_envelope(out, ins.panning_envelope);
        out.u8(static_cast<int>(ins.volume_envelope.points.size()));
        out.u8(static_cast<int>(ins.panning_envelope.points.size()));
        for (const SongEnvelope* e : {&ins.volume_envelope, &ins.panning_envelope}) {
            out.u8(std::max(0, e->sustain));
            out.u8(std::max(0, e->loop_start));
            out.u8(std::max(0, e->loop_end));
        }
        out.u8(envelope_type(ins.volume_envelope));
        out.u8(envelope_type(ins.panning_envelope));
        out.u8(ins.vibrato_type);
        out.u8(ins.vibrato_sweep);
        out.u8(ins.vibrato_depth);
        out.u8(ins.vibrato_rate);
        out.u16(ins.fadeout);
        while (out.data.size() < start + 263) out.u8(0);

        const int bytes_per_value = ins.synth.bits == 16 ? 2 : 1;
        const std::uint32_t length = static_cast<std::uint32_t>(sample.values.size());
        out.u32(length * bytes_per_value);
        out.u32(static_cast<std::uint32_t>(sample.loop_start * bytes_per_value));
        out.u32(static_cast<std::uint32_t>(sample.loop_length * bytes_per_value));
        out.u8(ins.volume);
        out.u8(sample.finetune);
        out.u8((sample.loop_length ? ins.synth.loop : 0) | (bytes_per_value == 2 ? 0x10 : 0));
        out.u8(ins.panning);
        out.u8(sample.relative_note);
        out.u8(0);
        out.text(ins.title, 22);

        int previous = 0;
        for (int v : sample.values) {
            if (bytes_per_value == 2)
                out.u16(v - previous);
            else
                out.u8(v - previous);
            previous = v;
        }
    }
    return out.data;
}
