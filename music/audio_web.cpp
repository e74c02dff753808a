// audio_web.cpp -- the sound device in a browser: Web Audio, through an
// AudioWorklet, at 44100 Hz stereo
//
// The worklet plays on the browser's audio thread and cannot see the
// program's memory (no SharedArrayBuffer without cross-origin isolation), so
// the device reads the ring on the page's main thread and hands it over in
// messages: it keeps `lookahead_bytes` handed over ahead of the position, and
// the worklet sends back how far it has played every 1024 frames. The
// position is what the worklet has played, so the ring behind it is free
// for the player to rewrite, as with the native device; what was handed over
// but not yet played lies ahead of it.
//
// Where the browser gives the page no AudioWorklet (pages from plain HTTP
// hosts), the same player runs in a ScriptProcessorNode on the main thread.
//
// The page can read what the device did in Module.qvAudio: `played` frames
// of the current song, `underruns` (render quanta of 128 frames it had to
// fill with silence while playing, since the page started), and, where the
// page set Module.qvRecordSeconds, `record`: the first seconds it was handed.
//
// Sound only starts after a gesture: the browser allows an AudioContext to
// play once the reader has clicked or pressed a key on the page, which the
// start-up question asks for before the music starts. A context that is
// suspended or interrupted later is resumed on the next touch, click or key;
// in a hidden tab the music goes on.
#include "music/audio_device.h"

#include <emscripten.h>

#include <atomic>

#include "music/audio_web.h"

namespace {

constexpr uint32_t chunk_bytes = 1024 * audio_bytes_per_frame;  // one block of the player
constexpr uint32_t lookahead_bytes = 6 * chunk_bytes;           // about 140 ms

struct WebAudioState {
    int open;
    const uint8_t* ring;
    uint32_t ring_bytes;
    uint32_t handed;                 // bytes handed to the worklet since audio_play_loop
    std::atomic<uint32_t> position;  // bytes the worklet has played since audio_play_loop
    uint32_t generation;             // counts audio_play_loop and audio_reset: older reports are stale
    void (*moved)();
};
WebAudioState web_audio;

}  // namespace

// ---- the page's side ----

// Creates the context and the player once for the page; 0 where the browser
// has no Web Audio. The player is an AudioWorklet, whose code travels in a
// blob, so no file is fetched for it. Browsers give AudioWorklet only to
// pages from HTTPS or the machine itself; elsewhere the same player runs in
// a ScriptProcessorNode on the page's main thread, with more latency.
// JavaScript inside: clang-format would split its === and !==
// clang-format off
EM_JS(int, web_audio_start, (), {
    if (Module.qvAudio) return 1;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
        context = new Context({sampleRate: 44100, latencyHint: 'interactive'});
    } catch (error) {
        return 0;
    }
    var audio = {context: context, node: null, waiting: [], generation: 0, played: 0,
                 underruns: 0, playing: false, record: null, recordFrames: 0,
                 kind: context.audioWorklet ? 'worklet' : 'script'};
    Module.qvAudio = audio;
    if (Module.qvRecordSeconds) {
        audio.recordFrames = Math.round(Module.qvRecordSeconds * 44100);
        audio.record = new Int16Array(audio.recordFrames * 2);
        audio.recorded = 0;
    }
    /* The player: a queue of sample chunks played in order. It reports how
       far it has played every 1024 frames and at every underrun. */
    var makeRing = function(report) {
        var chunks = [], offset = 0, generation = 0, playing = false;
        var played = 0, reported = 0, underruns = 0;
        return {
            receive: function(m) {
                if (m.kind === 'reset') {
                    chunks = [];
                    offset = 0;
                    playing = false;
                    played = 0;
                    reported = 0;
                    generation = m.generation;
                } else if (m.generation !== generation) {
                    return;
                } else if (m.kind === 'samples') {
                    chunks.push(m.samples);
                } else if (m.kind === 'play') {
                    playing = m.playing;
                }
            },
            play: function(left, right) {
                var frames = left.length, done = 0;
                if (!playing) {
                    left.fill(0);
                    right.fill(0);
                    return;
                }
                while (done < frames && chunks.length > 0) {
                    var chunk = chunks[0];
                    var run = Math.min(frames - done, chunk.length / 2 - offset);
                    for (var i = 0; i < run; ++i) {
                        left[done + i] = chunk[2 * (offset + i)] / 32768;
                        right[done + i] = chunk[2 * (offset + i) + 1] / 32768;
                    }
                    done += run;
                    offset += run;
                    if (offset * 2 === chunk.length) {
                        chunks.shift();
                        offset = 0;
                    }
                }
                left.fill(0, done);
                right.fill(0, done);
                played += done;
                if (done < frames) {
                    ++underruns;
                    report({generation: generation, played: played, underruns: underruns});
                } else if (played - reported >= 1024) {
                    reported = played;
                    report({generation: generation, played: played, underruns: underruns});
                }
            }
        };
    };
    var progress = function(m) {
        audio.underruns = m.underruns;
        if (m.generation !== audio.generation) return;
        audio.played = m.played;
        Module._audio_web_progress(m.generation, m.played);
    };
    var started = function(node) {
        audio.node = node;
        audio.waiting.forEach(function(m) { node.port.postMessage(m); });
        audio.waiting = [];
    };
    /* The same player on the main thread, where no worklet can be had. */
    var startScript = function() {
        audio.kind = 'script';
        var ring = makeRing(progress);
        var script = context.createScriptProcessor(2048, 0, 2);
        script.onaudioprocess = function(event) {
            ring.play(event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1));
        };
        script.connect(context.destination);
        started({port: {postMessage: function(m) { ring.receive(m); }}, script: script});
    };
    if (context.audioWorklet) {
        var source = 'var makeRing = ' + makeRing.toString() + ';\n' +
            'class RingPlayer extends AudioWorkletProcessor {\n' +
            '  constructor() { super(); this.ring = makeRing((m) => this.port.postMessage(m));\n' +
            '                  this.port.onmessage = (event) => this.ring.receive(event.data); }\n' +
            '  process(inputs, outputs) { this.ring.play(outputs[0][0], outputs[0][1]); return true; }\n' +
            '}\nregisterProcessor("qv-ring", RingPlayer);\n';
        var url = URL.createObjectURL(new Blob([source], {type: 'text/javascript'}));
        context.audioWorklet.addModule(url).then(function() {
            var node = new AudioWorkletNode(context, 'qv-ring',
                                            {numberOfInputs: 0, outputChannelCount: [2]});
            node.port.onmessage = function(event) { progress(event.data); };
            node.connect(context.destination);
            started(node);
        }).catch(function(error) {
            /* A page from file:// may not load the worklet's code. */
            console.warn('no AudioWorklet (' + error + '): the music plays on the main thread');
            startScript();
        });
    } else {
        startScript();
    }
    /* A context that the system suspended or interrupted (a call, the lock
       screen, the browser's own policy) plays again at the next touch, click
       or key, the first moment a browser lets a page resume one. A hidden
       tab is not a reason: the music goes on there, as a native program's
       does behind other windows, while the picture stands (the browser
       gives a hidden page no animation frames). */
    var resume = function() {
        if (context.state === 'suspended' || context.state === 'interrupted')
            context.resume().catch(function() {});
    };
    ['pointerdown', 'keydown', 'touchend'].forEach(function(name) {
        window.addEventListener(name, resume, true);
    });
    document.addEventListener('visibilitychange', function() { if (!document.hidden) resume(); });
    resume();
    return 1;
});
// clang-format on

// JavaScript inside: clang-format would split its === and !==
// clang-format off
EM_JS(void, web_audio_send, (int kind, int generation, const void* samples, int bytes, int playing), {
    var audio = Module.qvAudio;
    var m;
    if (kind === 0) {
        m = {kind: 'reset', generation: generation};
        audio.generation = generation;
        audio.played = 0;
        audio.playing = false;
    } else if (kind === 1) {
        var copy = HEAP16.slice(samples >> 1, (samples + bytes) >> 1);
        if (audio.record && audio.recorded < audio.record.length) {
            var take = Math.min(copy.length, audio.record.length - audio.recorded);
            audio.record.set(copy.subarray(0, take), audio.recorded);
            audio.recorded += take;
        }
        m = {kind: 'samples', generation: generation, samples: copy};
    } else {
        m = {kind: 'play', generation: generation, playing: playing !== 0};
        audio.playing = playing !== 0;
    }
    if (audio.node)
        audio.node.port.postMessage(m, kind === 1 && audio.kind === 'worklet' ? [m.samples.buffer] : []);
    else
        audio.waiting.push(m);
});
// clang-format on

namespace {

enum { send_reset = 0, send_samples = 1, send_play = 2 };

// Hands the ring over up to lookahead_bytes ahead of the position, wrapping
// at the ring's end.
void hand_ahead() {
    if (web_audio.ring == nullptr || web_audio.ring_bytes == 0) return;
    uint32_t position = web_audio.position.load(std::memory_order_relaxed);
    while (web_audio.handed - position < lookahead_bytes) {
        uint32_t at = web_audio.handed % web_audio.ring_bytes;
        uint32_t run = chunk_bytes;
        if (run > web_audio.ring_bytes - at) run = web_audio.ring_bytes - at;
        web_audio_send(send_samples, int(web_audio.generation), web_audio.ring + at, int(run), 0);
        web_audio.handed += run;
    }
}

}  // namespace

// From the worklet's report, on the main thread: it has played `played`
// frames of the ring since it started.
extern "C" EMSCRIPTEN_KEEPALIVE void audio_web_progress(int generation, double played) {
    if (uint32_t(generation) != web_audio.generation || web_audio.ring == nullptr) return;
    web_audio.position.store(uint32_t(uint64_t(played) * audio_bytes_per_frame), std::memory_order_relaxed);
    if (web_audio.moved) web_audio.moved();
    hand_ahead();
}

void audio_web_set_listener(void (*moved)()) { web_audio.moved = moved; }

int audio_open() {
    if (web_audio.open) audio_close();
    if (!web_audio_start()) return 0;
    web_audio.open = 1;
    audio_reset();
    return 1;
}

void audio_play_loop(const void* ring, uint32_t bytes) {
    if (!web_audio.open) return;
    audio_reset();
    web_audio.ring = static_cast<const uint8_t*>(ring);
    web_audio.ring_bytes = bytes & ~3u;
    hand_ahead();
    web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 1);
}

uint32_t audio_position() { return web_audio.position.load(std::memory_order_relaxed); }

// One thread: everything written to the ring is there before it is handed over.
void audio_ring_written() {}

void audio_pause() {
    if (web_audio.open && web_audio.ring) web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 0);
}

void audio_restart() {
    if (web_audio.open && web_audio.ring) web_audio_send(send_play, int(web_audio.generation), nullptr, 0, 1);
}

void audio_reset() {
    if (!web_audio.open) return;
    ++web_audio.generation;
    web_audio.ring = nullptr;
    web_audio.ring_bytes = 0;
    web_audio.handed = 0;
    web_audio.position.store(0, std::memory_order_relaxed);
    web_audio_send(send_reset, int(web_audio.generation), nullptr, 0, 0);
}

// The context stays for the page: a new one would need a new gesture.
void audio_close() {
    if (!web_audio.open) return;
    audio_reset();
    web_audio.open = 0;
}
