// xm_loader.cpp -- reads an Extended Module into the song model
//
// The loader trusts the file's counts as far as memory safety allows and
// mends the rest so that playback never has to check: a song length of 0 or
// above 256, more than 32 channels, envelope indices past the points, loops
// past the sample's end, and sample lengths beyond what the file still holds.
#include <algorithm>
#include <cstring>

#include "music/music.h"
#include "music/music_local.h"

SongState xm_song;
Channel xm_channels[XM_MAX_CHANNELS];
Voice xm_voices[XM_VOICES];
const Sample xm_empty_sample{};

namespace {

// What a channel plays when the song has no instrument of its index: no
// samples, envelopes off.
const Instrument no_instrument{};

uint16_t read16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t read32(const uint8_t* p) { return read16(p) | static_cast<uint32_t>(read16(p + 2)) << 16; }

// Reads count bytes; what the source no longer holds reads as zero.
void read_bytes(void* destination, size_t count) {
    std::memset(destination, 0, count);
    music_source_read(destination, count);
}

uint8_t read_byte() {
    uint8_t b = 0;
    music_source_read(&b, 1);
    return b;
}

// Whole numbers separated by dots, as "1.22.07.19"; what is missing counts 0.
void read_version(const char* text, int (&parts)[4]) {
    for (int& part : parts) part = 0;
    for (int i = 0; i < 4; ++i) {
        if (*text < '0' || *text > '9') return;
        while (*text >= '0' && *text <= '9' && parts[i] < 10000) parts[i] = parts[i] * 10 + (*text++ - '0');
        if (*text != '.') return;
        ++text;
    }
}

void copy_tracker_name() {
    std::memcpy(xm_song.tracker_name, xm_song.header + 38, 20);
    xm_song.tracker_name[20] = 0;
    xm_song.full_finetune =
        static_cast<uint8_t>(xm_tracker_tunes_finely(xm_song.tracker_name, xm_song.header + 17));
}

void copy_title() {
    int n = 0;
    for (int i = 0; i < 20; ++i) {
        uint8_t c = xm_song.header[17 + i];
        if (c >= 0x20 && c <= 0x7F) music_title[n++] = static_cast<char>(c);
    }
    music_title[n] = 0;
}

// Decodes one pattern's cells from its packed data, which ends at end (a
// position in the module). Rows of a module with more than 32 channels hold
// cells that no channel plays; they are read and dropped so the next row
// starts where it should. Cells past the packed data, or past the end of
// the module, read as empty, as the zero-filled cells already are.
void unpack_cells(PatternCell* cells, int rows, int stored_channels, int64_t end) {
    const uint32_t channels = xm_song.channel_count;
    const uint8_t instrument_count = static_cast<uint8_t>(xm_song.instrument_count);
    for (int row = 0; row < rows; ++row) {
        if (music_source_remaining() == 0) return;
        for (int c = 0; c < stored_channels; ++c) {
            if (module_source.position >= end) return;
            uint8_t field[5] = {0, 0, 0, 0, 0};
            uint8_t b = read_byte();
            if (b & 0x80) {
                for (int bit = 0; bit < 5; ++bit)
                    if (b & (1 << bit)) field[bit] = read_byte();
            } else {
                field[0] = b;
                read_bytes(field + 1, 4);
            }
            if (static_cast<uint32_t>(c) >= channels) continue;
            PatternCell& cell = cells[static_cast<size_t>(row) * channels + c];
            cell.note = field[0];
            cell.instrument = field[1] > instrument_count ? 0 : field[1];
            cell.volume = field[2];
            cell.effect = field[3];
            cell.parameter = field[4];
        }
    }
}

// Envelope indices that lie past the points switch their feature off, and
// values are held to 0..64, so the envelope walker stays inside the array.
void mend_envelope(EnvelopePoint* points, uint8_t& count, uint8_t& sustain, uint8_t& loop_start,
                   uint8_t& loop_end, uint8_t& type) {
    count = std::min<uint8_t>(count, 12);
    if (count < 2) type = 0;
    if (sustain >= count) type &= static_cast<uint8_t>(~XM_ENVELOPE_SUSTAIN);
    if (loop_start >= count || loop_end >= count || loop_start > loop_end)
        type &= static_cast<uint8_t>(~XM_ENVELOPE_LOOP);
    for (int i = 0; i < 12; ++i) points[i].value = std::min<uint16_t>(points[i].value, 64);
}

void parse_envelope(const uint8_t* p, EnvelopePoint* points) {
    for (int i = 0; i < 12; ++i) {
        points[i].tick = read16(p + 4 * i);
        points[i].value = read16(p + 4 * i + 2);
    }
}

// The 208 bytes from the note map to the fade-out (file offsets 33..240).
void parse_instrument(Instrument& ins, const uint8_t* p) {
    std::memcpy(ins.note_map, p, 96);
    parse_envelope(p + 96, ins.volume_envelope);
    parse_envelope(p + 144, ins.panning_envelope);
    ins.volume_points = p[192];
    ins.panning_points = p[193];
    ins.volume_sustain = p[194];
    ins.volume_loop_start = p[195];
    ins.volume_loop_end = p[196];
    ins.panning_sustain = p[197];
    ins.panning_loop_start = p[198];
    ins.panning_loop_end = p[199];
    ins.volume_type = p[200];
    ins.panning_type = p[201];
    ins.vibrato_type = p[202];
    ins.vibrato_sweep = p[203];
    ins.vibrato_depth = p[204];
    ins.vibrato_rate = p[205];
    ins.fadeout = 2u * read16(p + 206);
    mend_envelope(ins.volume_envelope, ins.volume_points, ins.volume_sustain, ins.volume_loop_start,
                  ins.volume_loop_end, ins.volume_type);
    mend_envelope(ins.panning_envelope, ins.panning_points, ins.panning_sustain, ins.panning_loop_start,
                  ins.panning_loop_end, ins.panning_type);
}

Sample* new_sample(const uint8_t* h) {
    uint32_t length = read32(h);
    uint32_t loop_start = read32(h + 4);
    uint32_t loop_length = read32(h + 8);
    uint8_t type = h[14];
    bool is_16bit = (type & 0x10) != 0;
    if (is_16bit) {
        length >>= 1;
        loop_start >>= 1;
        loop_length >>= 1;
    }
    // A length beyond what the file still holds is a lie: the sample ends
    // where the file does (a packed sample takes half a byte per value).
    bool packed = h[17] == 0xAD;
    int64_t room = music_source_remaining();
    room = packed ? room * 2 : is_16bit ? room / 2 : room;
    length = static_cast<uint32_t>(std::min<int64_t>(length, room));

    // Both loop bits set: a ping-pong loop, as trackers play it.
    uint8_t loop_type = type & 3;
    if (loop_type == 3) loop_type = 2;
    if (loop_start >= length)
        loop_type = 0;
    else if (static_cast<uint64_t>(loop_start) + loop_length > length)
        loop_length = length - loop_start;
    if (loop_type == 0 || loop_length == 0) {
        loop_type = 0;
        loop_start = 0;
        loop_length = length;
    }

    size_t header = (sizeof(Sample) + 15) & ~size_t{15};
    void* memory = music_heap_alloc(header + (static_cast<size_t>(length) + 3) * sizeof(int16_t));
    if (memory == nullptr) return nullptr;
    Sample* s = static_cast<Sample*>(memory);
    s->length = length;
    s->loop_start = loop_start;
    s->loop_length = loop_length;
    s->volume = h[12];
    s->finetune = static_cast<int8_t>(h[13]);
    s->is_16bit = is_16bit ? 1 : 0;
    s->panning = h[15];
    s->relative_note = static_cast<int8_t>(h[16]);
    s->packing = h[17];
    s->loop_type = loop_type;
    s->data = reinterpret_cast<int16_t*>(static_cast<unsigned char*>(memory) + header);
    return s;
}

// Loops shorter than this get a copy of many rounds, at least this long.
constexpr uint32_t short_loop = 512;
constexpr uint32_t loop_copy_values = 4096;

// The copy reads exactly like the sample does: position k of it holds the
// loop's value k mod length and the sample's value after that one, which
// after the loop's last value is the loop's first (the guard) when the loop
// ends with the sample, and the value that follows the loop when the sample
// goes on past it. The pairs behind the rounds continue them once and then
// hold zeros. Without room the sample simply has no copy.
void add_loop_copy(Sample& s) {
    if (s.loop_type != 1 || s.loop_length == 0 || s.loop_length >= short_loop) return;
    const uint32_t rounds = (loop_copy_values + s.loop_length - 1) / s.loop_length;
    const uint32_t length = rounds * s.loop_length;
    int16_t* copy = static_cast<int16_t*>(music_heap_alloc(2 * (length + 3) * sizeof(int16_t)));
    if (copy == nullptr) return;
    for (uint32_t k = 0; k <= length; ++k) {
        const int16_t* value = s.data + s.loop_start + k % s.loop_length;
        copy[2 * k] = value[0];
        copy[2 * k + 1] = value[1];
    }
    s.loop_copy = copy;
    s.loop_copy_length = length;
}

// 1 when the data decoded, 0 for a packing the player cannot read.
int read_sample_data(Sample& s) {
    int16_t* d = s.data;
    const uint32_t n = s.length;
    if (s.packing == 0xAD) {
        if (s.is_16bit) return 0;
        int8_t table[16];
        read_bytes(table, sizeof table);
        // The packed bytes go to the upper half of the buffer and are expanded
        // forward; each byte is read before its two values overwrite it.
        uint32_t bytes = static_cast<uint32_t>((static_cast<uint64_t>(n) + 1) / 2);
        uint8_t* packed = reinterpret_cast<uint8_t*>(d) + 2 * static_cast<size_t>(n) + 6 - bytes;
        read_bytes(packed, bytes);
        int8_t running = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t b = packed[i / 2];
            int nibble = (i & 1) ? b >> 4 : b & 15;
            running = static_cast<int8_t>(running + table[nibble]);
            d[i] = static_cast<int16_t>(running * 256);
        }
        d[n] = d[n + 1] = d[n + 2] = 0;
    } else if (s.is_16bit) {
        read_bytes(d, 2 * static_cast<size_t>(n));
        uint16_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const uint8_t* b = reinterpret_cast<const uint8_t*>(d + i);
            sum = static_cast<uint16_t>(sum + read16(b));
            d[i] = static_cast<int16_t>(sum);
        }
    } else {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(d) + n;
        read_bytes(bytes, n);
        uint8_t sum = 0;
        for (uint32_t i = 0; i < n; ++i) {
            sum = static_cast<uint8_t>(sum + bytes[i]);
            d[i] = static_cast<int16_t>(static_cast<int8_t>(sum) * 256);
        }
        d[n] = d[n + 1] = d[n + 2] = 0;
    }
    // The guard lets the mixer interpolate past the last value.
    if (s.loop_type == 1)
        d[n] = d[s.loop_start];
    else if (s.loop_type == 2 && n > 0)
        d[n] = d[n - 1];
    else
        d[n] = 0;
    add_loop_copy(s);
    return 1;
}

int load_instrument(Instrument& ins) {
    int64_t start = music_source_seek(0, 1);
    uint8_t head[33];
    read_bytes(head, sizeof head);
    uint32_t size = read32(head);
    uint32_t sample_count = read16(head + 27);
    if (sample_count > 16) return 0;
    ins.sample_count = sample_count;
    uint8_t body[208];
    read_bytes(body, sizeof body);
    parse_instrument(ins, body);
    music_source_seek(start + size, 0);
    if (sample_count == 0) return 1;
    uint8_t headers[16][40];
    for (uint32_t i = 0; i < sample_count; ++i) read_bytes(headers[i], 40);
    for (uint32_t i = 0; i < sample_count; ++i) {
        ins.samples[i] = new_sample(headers[i]);
        if (ins.samples[i] == nullptr) return 0;
    }
    for (uint32_t i = 0; i < sample_count; ++i)
        if (!read_sample_data(*ins.samples[i])) return 0;
    return 1;
}

// The tempo a song starts at. A header tempo outside what Fxx can set
// (32..255) is held to 32..1000 BPM, 0 counting as the usual 125: a tick
// stays at least 110 frames long, as the reference players keep it,
// instead of one frame at a header's 64,935.
uint32_t playing_tempo(uint32_t header_tempo) {
    if (header_tempo == 0) return 125;
    return std::clamp<uint32_t>(header_tempo, 32, 1000);
}

void prepare_playback() {
    SongState& s = xm_song;
    s.speed = s.default_speed;
    s.global_volume = 64;
    s.tick = 0;
    s.samples_left_in_tick = 0;
    s.extra_ticks = 0;
    s.next_order = 0;
    s.next_row = 0;
    s.elapsed_ms = 0;
    for (int i = 0; i < XM_VOICES; ++i) {
        xm_voices[i].index = static_cast<uint32_t>(i);
        xm_voices[i].step_integer = 1;
        xm_voices[i].step_fraction = 0;
    }
    for (uint32_t c = 0; c < s.channel_count; ++c) xm_channels[c].voice = &xm_voices[c];
    xm_set_tempo(playing_tempo(s.default_bpm));
}

}  // namespace

void xm_reset_engine() {
    xm_song = SongState{};
    for (Channel& c : xm_channels) c = Channel{};
    for (Voice& v : xm_voices) v = Voice{};
    xm_mix_reset();
}

int xm_tracker_tunes_finely(const char* tracker_name, const uint8_t* song_name) {
    if (std::strncmp(tracker_name, "FastTracker v2.00   ", 20) == 0)
        return std::memchr(song_name, 0, 20) != nullptr ? 1 : 0;
    if (std::strncmp(tracker_name, "OpenMPT ", 8) != 0) return 0;
    int version[4];
    read_version(tracker_name + 8, version);
    // The first version that tunes in sixteenths as the format's own tracker does.
    constexpr int first_rounding[4] = {1, 22, 7, 19};
    if (version[0] == 0) return 0;
    for (int i = 0; i < 4; ++i)
        if (version[i] != first_rounding[i]) return version[i] < first_rounding[i] ? 1 : 0;
    return 0;
}

void xm_set_tempo(uint32_t bpm) {
    xm_song.bpm = bpm;
    // 2.5 x rate / bpm, truncated: 110250 / bpm at 44100 (bpm 0 counts as 1).
    const uint64_t twice = 2 * uint64_t{bpm == 0 ? 1 : bpm};
    xm_song.samples_per_tick = static_cast<uint32_t>(uint64_t{xm_output_rate} * 5 / twice);
}

const Instrument* xm_channel_instrument(const Channel& channel) {
    if (xm_song.instruments == nullptr || channel.instrument >= xm_song.instrument_count)
        return &no_instrument;
    return &xm_song.instruments[channel.instrument];
}

int xm_load() {
    SongState& s = xm_song;
    const uint8_t* h = s.header;
    // A module cut short inside its header is no module: the fields up to
    // the tempo (80 bytes) and the rest of the header it declares, up to the
    // bytes read, must all be there. Pattern and sample data may be cut.
    const int64_t header_end = 60 + std::clamp<int64_t>(read32(h + 60), 20, XM_HEADER_BYTES - 60);
    if (module_source.size < header_end) return 0;
    copy_title();
    copy_tracker_name();
    s.song_length = read16(h + 64);
    s.restart_position = read16(h + 66);
    s.channel_count_raw = read16(h + 68);
    s.pattern_count = read16(h + 70);
    s.instrument_count = read16(h + 72) & 0xFF;
    s.flags = read16(h + 74);
    s.default_speed = read16(h + 76);
    s.default_bpm = read16(h + 78);
    std::memcpy(s.order_table, h + 80, 256);
    // Playback reads order_table[order] for order < song length only: a
    // length of 0 plays the first entry, one above 256 the whole table.
    s.song_length = std::clamp<uint16_t>(s.song_length, 1, 256);

    music_source_seek(60 + static_cast<int64_t>(read32(h + 60)), 0);

    int highest = 0;
    for (int i = 0; i < s.song_length; ++i) highest = std::max<int>(highest, s.order_table[i]);
    const uint32_t stored_patterns = s.pattern_count;
    const uint32_t pattern_count = std::max<uint32_t>(stored_patterns, highest + 1);
    s.pattern_count = static_cast<uint16_t>(pattern_count);

    size_t table_bytes = (pattern_count * sizeof(Pattern) + 15) & ~size_t{15};
    unsigned char* block =
        static_cast<unsigned char*>(music_heap_alloc(table_bytes + s.instrument_count * sizeof(Instrument)));
    if (block == nullptr) return 0;
    s.patterns = reinterpret_cast<Pattern*>(block);
    s.instruments = reinterpret_cast<Instrument*>(block + table_bytes);

    const int stored_channels = s.channel_count_raw & 0xFF;
    s.channel_count = std::min(stored_channels, XM_MAX_CHANNELS);

    for (uint32_t p = 0; p < stored_patterns; ++p) {
        uint8_t head[9];
        read_bytes(head, sizeof head);
        // A header that says it is longer than the nine bytes known here
        // holds more after them; the packed cells start past it.
        const uint32_t header_length = read32(head);
        if (header_length > sizeof head) music_source_seek(header_length - sizeof head, 1);
        Pattern& pattern = s.patterns[p];
        // A row count of 0 is no count the format allows: such a pattern
        // plays 64 rows, as a tracker makes a new pattern. Whatever the count
        // says, the packed size says where the next pattern begins.
        pattern.rows = read16(head + 5);
        if (pattern.rows == 0) pattern.rows = 64;
        pattern.packed_size = read16(head + 7);
        const int64_t data_end = module_source.position + pattern.packed_size;
        if (s.channel_count == 0) {
            music_source_seek(data_end, 0);
            continue;
        }
        pattern.cells = static_cast<PatternCell*>(
            music_heap_alloc(static_cast<size_t>(pattern.rows) * s.channel_count * sizeof(PatternCell)));
        if (pattern.cells == nullptr) return 0;
        if (pattern.packed_size != 0) unpack_cells(pattern.cells, pattern.rows, stored_channels, data_end);
        music_source_seek(data_end, 0);
    }
    for (uint32_t p = stored_patterns; p < pattern_count; ++p) {
        Pattern& pattern = s.patterns[p];
        pattern.rows = 64;
        if (s.channel_count == 0) continue;
        pattern.cells =
            static_cast<PatternCell*>(music_heap_alloc(64 * s.channel_count * sizeof(PatternCell)));
        if (pattern.cells == nullptr) return 0;
    }
    for (uint32_t i = 0; i < s.instrument_count; ++i)
        if (!load_instrument(s.instruments[i])) return 0;
    prepare_playback();
    return 1;
}

// ---- starting and ending a song ----

int music_song_open(const void* source, uintptr_t size, int kind) {
    xm_reset_engine();
    if (!music_arena_create()) return 0;
    music_source_open(source, size, kind);
    music_source_read(xm_song.header, XM_HEADER_BYTES);
    int ok = std::memcmp(xm_song.header, "Exte", 4) == 0 && xm_load();
    music_source_close();
    if (!ok) {
        music_song_close();
        return 0;
    }
    if (output_divisor.load(std::memory_order_relaxed) == 0)
        output_divisor.store(16, std::memory_order_relaxed);
    render_index.store(0, std::memory_order_relaxed);
    return 1;
}

void music_song_close() {
    music_arena_destroy();
    status_index.store(0, std::memory_order_relaxed);
    for (BlockStatusEntry& entry : BlockStatus) {
        entry.level.store(0, std::memory_order_relaxed);
        entry.time.store(0, std::memory_order_relaxed);
    }
    std::memset(music_title, 0, 4);
    render_index.store(0, std::memory_order_relaxed);
    // The song model went with the arena; nothing may point into it.
    xm_song.patterns = nullptr;
    xm_song.instruments = nullptr;
    for (Voice& v : xm_voices) v.sample = nullptr;
}
