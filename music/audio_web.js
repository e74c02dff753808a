// audio_web.js -- the page's side of the sound device in a browser
// (music/audio_web.cpp): the AudioContext, the player that plays the chunks
// handed to it (an AudioWorklet, or a ScriptProcessorNode where no worklet can
// be had), and the messages that hand it the ring
//
// An Emscripten JavaScript library: the link (--js-library) makes each
// function here one that the C++ calls by its name. What the page and its
// tests read of the device is Module.qvAudio.
mergeInto(LibraryManager.library, {
  // Creates the context and the player once for the page; 0 where the browser
  // has no Web Audio. The player is an AudioWorklet, whose code travels in a
  // blob, so no file is fetched for it. Browsers give AudioWorklet only to
  // pages from HTTPS or the machine itself; elsewhere the same player runs in
  // a ScriptProcessorNode on the page's main thread, with more latency.
  web_audio_start: function() {
    if (Module.qvAudio) return 1;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return 0;
    var context;
    try {
      context = new Context({sampleRate: 44100, latencyHint: 'interactive'});
    } catch { return 0; }
    var audio = {
      context: context,
      node: null,
      waiting: [],
      generation: 0,
      played: 0,
      underruns: 0,
      playing: false,
      record: null,
      recordFrames: 0,
      kind: context.audioWorklet ? 'worklet' : 'script'
    };
    Module.qvAudio = audio;
    if (Module.qvRecordSeconds) {
      audio.recordFrames = Math.round(Module.qvRecordSeconds * 44100);
      audio.record = new Int16Array(audio.recordFrames * 2);
      audio.recorded = 0;
    }
    // The player: a queue of sample chunks played in order. It reports how
    // far it has played every 1024 frames and at every underrun.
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
    // The same player on the main thread, where no worklet can be had.
    var startScript = function() {
      audio.kind = 'script';
      var ring = makeRing(progress);
      var script = context.createScriptProcessor(2048, 0, 2);
      script.onaudioprocess = function(
          event) { ring.play(event.outputBuffer.getChannelData(0), event.outputBuffer.getChannelData(1)); };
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
      context.audioWorklet.addModule(url)
          .then(function() {
            var node = new AudioWorkletNode(context, 'qv-ring', {numberOfInputs: 0, outputChannelCount: [2]});
            node.port.onmessage = function(event) { progress(event.data); };
            node.connect(context.destination);
            started(node);
          })
          .catch(function(error) {
            // A page from file:// may not load the worklet's code.
            console.warn('no AudioWorklet (' + error + '): the music plays on the main thread');
            startScript();
          });
    } else {
      startScript();
    }
    // A context that the system suspended or interrupted (a call, the lock
    // screen, the browser's own policy) plays again at the next touch, click
    // or key, the first moment a browser lets a page resume one. A hidden
    // tab is not a reason: the music goes on there, as a native program's
    // does behind other windows, while the picture stands (the browser
    // gives a hidden page no animation frames).
    var resume = function() {
      if (context.state === 'suspended' || context.state === 'interrupted')
        context.resume().catch(function() {});
    };
    ['pointerdown', 'keydown', 'touchend'].forEach(function(
        name) { window.addEventListener(name, resume, true); });
    document.addEventListener('visibilitychange', function() {
      if (!document.hidden) resume();
    });
    resume();
    return 1;
  },

  web_audio_send: function(kind, generation, samples, bytes, playing) {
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
  }
});
