// web_canvas.js -- the page's side of the display in a browser
// (display/web_canvas.cpp): the start-up question, the canvas and the two
// ways a frame reaches it, WebGL 2 or a 2D context
//
// An Emscripten JavaScript library: the link (--js-library) makes each
// function here one that the C++ calls by its name. They run on the page's
// one thread, and keep what the page needs between calls in Module (qvAnswer,
// qvGL, qvContext, qvImage, qvRepaint).
mergeInto(LibraryManager.library, {
  // Shows the question with its two answers and records the answer in
  // Module.qvAnswer (1 Yes, 0 No) from inside the click or key that gives it.
  // Return answers Yes and Escape No, as in the native box; Return on a
  // focused answer gives that answer, as a button does in a browser. The
  // question takes the place of the module's progress bar (viewer/web/load.js).
  web_ask_question: function(title, prompt) {
    var box = document.getElementById('question');
    var canvas = document.getElementById('screen');
    document.title = UTF8ToString(title);
    Module.qvAnswer = -1;
    box.textContent = "";
    var text = document.createElement('p');
    text.textContent = UTF8ToString(prompt);
    box.appendChild(text);
    var answer = function(yes) {
      if (Module.qvAnswer !== -1) return;
      Module.qvAnswer = yes;
      document.removeEventListener('keydown', keys, true);
      // Only inside the gesture may the page go full screen.
      if (yes && canvas.requestFullscreen) canvas.requestFullscreen().catch(function() {});
    };
    var keys = function(event) {
      if (event.key === 'Enter') {
        event.preventDefault();
        answer(document.activeElement && document.activeElement.id === 'answer-no' ? 0 : 1);
      }
      if (event.key === 'Escape') {
        event.preventDefault();
        answer(0);
      }
    };
    [['Yes', 1], ['No', 0]].forEach(function(choice) {
      var button = document.createElement('button');
      button.textContent = choice[0];
      button.id = 'answer-' + choice[0].toLowerCase();
      button.addEventListener('click', function() { answer(choice[1]); });
      box.appendChild(button);
    });
    document.addEventListener('keydown', keys, true);
    var loading = document.getElementById('loading');
    if (loading) loading.hidden = true;
    box.hidden = false;
    canvas.hidden = true;
    box.querySelector('button').focus();
    // Milliseconds from the navigation to the question, for the page's benchmark.
    Module.qvQuestionAt = performance.now();
  },

  web_answer: function() { return Module.qvAnswer; },

  // Sizes and shows the canvas; 1 when frames go to it through WebGL 2
  // (Module.qvGL), 0 when through a 2D context (Module.qvContext).
  web_show_canvas: function(width, height) {
    var box = document.getElementById('question');
    var canvas = document.getElementById('screen');
    box.hidden = true;
    box.textContent = "";
    canvas.width = width;
    canvas.height = height;
    canvas.hidden = false;
    // The right button is the viewer's, not the browser's menu.
    canvas.oncontextmenu = function(event) { event.preventDefault(); };
    canvas.focus();
    Module.qvImage = null;
    Module.qvContext = null;
    Module.qvGL = null;
    var gl = canvas.getContext(
        'webgl2',
        {alpha: false, antialias: false, depth: false, stencil: false, preserveDrawingBuffer: false});
    if (gl) {
      // One triangle that covers the drawing buffer; each pixel fetches
      // its texel (rows counted from the top, as in the frame) and swaps
      // red and blue.
      var build = function() {
        var shader = function(type, source) {
          var made = gl.createShader(type);
          gl.shaderSource(made, '#version 300 es\n' + source);
          gl.compileShader(made);
          return made;
        };
        var program = gl.createProgram();
        gl.attachShader(
            program,
            shader(
                gl.VERTEX_SHADER,
                'void main() { vec2 at = vec2(gl_VertexID & 1, gl_VertexID >> 1) * 4.0 - 1.0;' +
                    '              gl_Position = vec4(at, 0.0, 1.0); }'));
        gl.attachShader(
            program,
            shader(
                gl.FRAGMENT_SHADER,
                'precision highp float; uniform highp sampler2D frame; uniform int bottom; out vec4 colour;' +
                    'void main() { ivec2 at = ivec2(gl_FragCoord.xy); at.y = bottom - at.y;' +
                    '              colour = vec4(texelFetch(frame, at, 0).bgr, 1.0); }'));
        gl.linkProgram(program);
        if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return false;
        gl.useProgram(program);
        gl.uniform1i(gl.getUniformLocation(program, 'bottom'), height - 1);
        gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
        gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
        gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
        gl.viewport(0, 0, width, height);
        return true;
      };
      if (build()) {
        Module.qvGL = gl;
        // A lost context is drawn into again once the browser gives it back.
        canvas.addEventListener('webglcontextlost', function(event) {
          event.preventDefault();
          Module.qvGL = null;
        });
        canvas.addEventListener('webglcontextrestored', function() {
          if (build()) Module.qvGL = gl;
        });
        return 1;
      }
      // A context that cannot draw: a fresh canvas in its place takes a 2D one.
      var fresh = canvas.cloneNode(false);
      fresh.oncontextmenu = canvas.oncontextmenu;
      canvas.replaceWith(fresh);
      canvas = fresh;
      canvas.focus();
    }
    canvas.oncontextrestored = function() { Module.qvRepaint = true; };
    Module.qvContext = canvas.getContext('2d', {alpha: false});
    return 0;
  },

  // Hands the width x height frame at pixels (0x00RRGGBB words) to the WebGL
  // texture and draws it. Nothing is drawn while the context is lost, nor
  // while the page reads as text with the picture hidden (Module.qvPictureHidden,
  // viewer/web/reading.js): the next frame after it shows again is whole.
  web_draw_frame: function(pixels, width, height) {
    var gl = Module.qvGL;
    if (!gl || Module.qvPictureHidden) return;
    gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, width, height, gl.RGBA, gl.UNSIGNED_BYTE, HEAPU8, pixels);
    gl.drawArrays(gl.TRIANGLES, 0, 3);
  },

  // Puts rows top .. top + rows - 1 of the width x height RGBA pixels at rgba
  // into the canvas. The image wraps the module's memory; it is made again only
  // when that memory was replaced.
  web_put_frame: function(rgba, width, height, top, rows) {
    if (Module.qvRepaint) {  // the browser dropped the canvas's pixels: give them all again
      Module.qvRepaint = false;
      top = 0;
      rows = height;
    }
    var image = Module.qvImage;
    if (!image || image.data.buffer !== HEAPU8.buffer || image.qvAt !== rgba) {
      image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height);
      image.qvAt = rgba;
      Module.qvImage = image;
    }
    Module.qvContext.putImageData(image, 0, 0, 0, top, width, rows);
  },

  web_hide_canvas: function() {
    var canvas = document.getElementById('screen');
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(function() {});
    canvas.hidden = true;
    canvas.style.cursor = "";
    Module.qvContext = null;
    Module.qvImage = null;
    Module.qvGL = null;
  },

  web_set_cursor: function(show) { document.getElementById('screen').style.cursor = show ? "" : 'none'; },

  // 1 while a field of the page that takes text has the keyboard: what is typed
  // there is the field's, not the reader's.
  web_typing_in_field: function() {
    const e = document.activeElement;
    return e && (e.isContentEditable || /^(INPUT|TEXTAREA|SELECT)$/.test(e.tagName)) ? 1 : 0;
  }
});
