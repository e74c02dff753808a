// load.js -- the first script of the page's body: Module, which quorvane.js
// takes up, and the module quorvane.wasm, asked for at once (the page's head
// preloads it, and the fetch here takes that up), with the progress bar that
// shows how much of it has come
//
// Module is the one name it leaves in the page.

var Module = {};

(function() {
'use strict';

// ?record=SECONDS keeps the first seconds that the sound device is handed
// (Module.qvAudio.record), for the browser tests.
var recordSeconds = new URLSearchParams(location.search).get('record');
if (recordSeconds) Module.qvRecordSeconds = Number(recordSeconds);
Module.printErr = function(text) { console.error(text); };

// quorvane.wasm comes gzip-compressed from the build, and is inflated here
// with the browser's own DecompressionStream while it arrives, then
// compiled as it is inflated. A host that compresses by itself hands it
// over inflated already, and a developer may serve the plain module: the
// first bytes tell which (1f 8b: gzip; 00 61 73 6d: a module).
var moduleFile = 'quorvane.wasm', moduleForm = '';
// The module's bytes as the build wrote them: the site's gzip file and the
// plain module it inflates to (0 where the page did not come from the build).
var moduleSizes = {gzip: 0, plain: 0};

// How much of the module has arrived, until the question takes its place:
// the bytes read from the response against the size of what it carries.
var loading = {
  panel: document.getElementById('loading'),
  arrived: 0,
  total: 0,
  show: function() {
    var panel = loading.panel, text = panel.querySelector('p');
    if (loading.total > 0) {
      var share = Math.min(100, Math.floor(loading.arrived * 100 / loading.total));
      panel.setAttribute('aria-valuenow', share);
      panel.querySelector('.bar div').style.width = share + '%';
      text.textContent = 'Loading the issue: ' + share + ' %';
    } else {  // a size nobody told: how much, without a share
      panel.removeAttribute('aria-valuenow');
      text.textContent = 'Loading the issue: ' + Math.round(loading.arrived / 1000) + ' kB';
    }
  },
  done: function() { loading.panel.hidden = true; }
};

// The module's response: the file from the site, or, in the one-file
// edition, the bytes the page carries (base64 in #module-data).
async function fetchModule() {
  var carried = document.getElementById('module-data');
  if (!carried) return fetch(moduleFile, {credentials: 'same-origin'});
  var text = atob(carried.textContent.trim()), bytes = new Uint8Array(text.length);
  for (var i = 0; i < text.length; ++i) bytes[i] = text.charCodeAt(i);
  return new Response(bytes);
}

// The response's bytes as a stream, with the first four already read. The
// rest is read as it arrives, whether or not the stream is read yet, so
// that the progress shows what has come.
async function openModule(response) {
  var reader = response.body.getReader(), chunks = [], have = 0;
  var counted = function(part) {
    if (!part.done) {
      loading.arrived += part.value.length;
      loading.show();
    }
    return part;
  };
  while (have < 4) {
    var part = counted(await reader.read());
    if (part.done) break;
    chunks.push(part.value);
    have += part.value.length;
  }
  var head = new Uint8Array(4), at = 0;
  chunks.forEach(function(chunk) {
    var take = Math.min(chunk.length, 4 - at);
    head.set(chunk.subarray(0, take), at);
    at += take;
  });
  var stream = new ReadableStream({
    start: function(controller) {
      chunks.forEach(function(chunk) { controller.enqueue(chunk); });
      (async function() {
        for (;;) {
          var part = counted(await reader.read());
          if (part.done) return controller.close();
          controller.enqueue(part.value);
        }
      })().catch(function(error) { controller.error(error); });
    },
    cancel: function(reason) { return reader.cancel(reason); }
  });
  return {head: head, length: have, stream: stream};
}

// The module, asked for at once, so that it arrives while quorvane.js does.
async function moduleArrives() {
  var response = await fetchModule();
  if (!response.ok) throw new Error('HTTP ' + response.status);
  // A host that compresses on the way says so; the stream then holds more
  // bytes than Content-Length counts.
  var length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length'));
  loading.total = length || 0;
  var opened = await openModule(response), head = opened.head;
  opened.gzip = opened.length >= 2 && head[0] === 0x1f && head[1] === 0x8b;
  if (!length) loading.total = opened.gzip ? moduleSizes.gzip : moduleSizes.plain;
  return opened;
}
var moduleArriving = moduleArrives();
moduleArriving.catch(function() {});  // reported by loadModule

async function loadModule(imports) {
  var opened = await moduleArriving, head = opened.head, stream = opened.stream;
  if (opened.gzip) {
    if (typeof DecompressionStream !== 'function')
      throw new Error('gzip-compressed, and this browser has no DecompressionStream to inflate it');
    moduleForm = ' (gzip-compressed)';
    stream = stream.pipeThrough(new DecompressionStream('gzip'));
  } else if (!(opened.length >= 4 && head[0] === 0 && head[1] === 0x61 && head[2] === 0x73 &&
               head[3] === 0x6d)) {
    var shown = Array.prototype.map.call(
        head.subarray(0, opened.length), function(b) { return b.toString(16).padStart(2, '0'); });
    throw new Error(
        'neither gzip nor a WebAssembly module (first bytes: ' + (shown.join(' ') || 'none') + ')');
  }
  var module = new Response(stream, {headers: {'Content-Type': 'application/wasm'}});
  if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(module, imports);
  return WebAssembly.instantiate(await module.arrayBuffer(), imports);
}

// Settled once the module has come (or failed), for what should wait for
// it rather than share the network with it (offline.js).
var moduleLoaded;
Module.qvModuleLoaded = new Promise(function(resolve) { moduleLoaded = resolve; });

Module.instantiateWasm = function(imports, receive) {
  loadModule(imports).then(
      function(result) {
        moduleLoaded();
        receive(result.instance, result.module);
      },
      function(error) {
        moduleLoaded();
        loading.done();
        console.error(moduleFile + moduleForm + ' could not be loaded: ' + (error && error.message || error));
        var panel = document.getElementById('closed');
        panel.querySelector('p').textContent = 'The issue could not be opened in this browser.';
        panel.hidden = false;
        Module.qvClosed = true;
        document.getElementById('read-again').onclick = function() { location.reload(); };
      });
  return {};  // the instance comes later, through receive
};
})();
