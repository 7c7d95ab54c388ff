// The page around the program: checks what the browser has, loads the show's data with a
// progress bar, waits for one click or key (browsers start sound only after one), then starts
// the program, which draws a frame per animation frame. F and the button go full screen; ESC
// (the browser's own key) leaves it. Loaded before prismar.js, which reads Module.
(function () {
  "use strict";
  var screen = document.getElementById("screen");
  var message = document.getElementById("message");
  var fill = document.getElementById("fill");
  var canvas = document.getElementById("canvas");
  var state = { loaded: 0, total: 0, ready: false, data: null, started: false, failed: false,
                frames: 0, gaps: [], late: [], firstFrame: 0, lastFrame: 0,
                beginGaps: [], skipped: [], lastBegin: 0 };
  var files = ["orvale.tdf", "orvale.it"];
  window.prismarPage = state;

  function fail(text) {
    state.failed = true;
    message.textContent = text;
    message.className = "error";
    screen.style.display = "flex";
    screen.style.cursor = "default";
  }
  window.prismarFail = fail;

  function hasWebGL() {
    try {
      var c = document.createElement("canvas");
      return !!(window.WebGLRenderingContext && (c.getContext("webgl") || c.getContext("experimental-webgl")));
    } catch (e) {
      return false;
    }
  }

  function progress() {
    var part = state.total > 0 ? state.loaded / state.total : 0;
    fill.style.width = Math.round(100 * Math.min(1, part)) + "%";
  }

  // Each file with its size known from its header, so the bar moves as bytes arrive.
  function load(name) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw new Error(name + ": " + response.status + " " + response.statusText);
      var size = Number(response.headers.get("Content-Length")) || 0;
      state.total += size;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (b) { state.loaded += b.byteLength; progress(); return new Uint8Array(b); });
      }
      var reader = response.body.getReader(), chunks = [], got = 0;
      function pump() {
        return reader.read().then(function (r) {
          if (r.done) {
            var all = new Uint8Array(got), at = 0;
            chunks.forEach(function (c) { all.set(c, at); at += c.length; });
            return all;
          }
          chunks.push(r.value);
          got += r.value.length;
          state.loaded += r.value.length;
          progress();
          return pump();
        });
      }
      return pump();
    });
  }

  function askToStart() {
    if (state.failed || !state.ready || !state.data) return;
    fill.style.width = "100%";
    message.textContent = "Click or press any key to start the show (with sound).";
  }

  function start() {
    if (state.ended) {
      location.reload();
      return;
    }
    if (state.started || state.failed || !state.ready || !state.data) return;
    state.started = true;
    try {
      Module.FS.mkdir("/show");
      files.forEach(function (name, i) { Module.FS.writeFile("/show/" + name, state.data[i]); });
    } catch (e) {
      fail("The show's data could not be stored in the page: " + e);
      return;
    }
    screen.style.display = "none";
    canvas.focus();
    state.clickTime = performance.now();
    // page.html?start=SECONDS starts the show (and its music) at that time.
    var args = ["--data", "/show", "--no-setup", "--window", canvas.width + "x" + canvas.height];
    var at = new URLSearchParams(location.search).get("start");
    if (at !== null) args.push("--start", at);
    var status = Module.callMain(args);
    if (status) fail(at !== null ? "The show could not start at " + at + " s (see the console)." : "The show could not start (see the console).");
  }

  function fullScreen() {
    var el = document.getElementById("stage");
    if (document.fullscreenElement) return;
    if (el.requestFullscreen) el.requestFullscreen().catch(function () {});
  }

  if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser cannot run WebAssembly, which the show needs. Try a current Firefox, Chrome or Safari.");
    window.Module = {};
    return;
  }
  if (!hasWebGL()) {
    fail("This browser has no WebGL (or it is switched off), which the show draws with. Switch on hardware acceleration or try another browser.");
    window.Module = {};
    return;
  }

  window.Module = {
    canvas: canvas,
    noInitialRun: true,
    // page.html?present=gl|surface|auto picks how frames reach the canvas, as PRISMAR_PRESENT
    // does on the desktop (auto: WebGL, but the 2D canvas where WebGL draws on the CPU).
    preRun: [function () {
      var present = new URLSearchParams(location.search).get("present");
      if (present !== null) ENV.PRISMAR_PRESENT = present;
    }],
    print: function (t) { console.log(t); },
    printErr: function (t) { console.log(t); },
    onRuntimeInitialized: function () { state.ready = true; askToStart(); },
    onAbort: function (what) { fail("The show stopped with an error: " + what); },
    onShowEnded: function () {
      // The program has released everything: the page offers the show again (a fresh load).
      state.ended = true;
      message.textContent = "The show is over. Click or press any key to see it again.";
      message.className = "";
      screen.style.display = "flex";
    },
    // Each presented frame: the time of the first after the click, the gaps between them as
    // each was drawn, and the gaps between the animation frames they were drawn in (the
    // browser's own frame times: over a refresh apart where it skipped one), with the show
    // times of the long ones (the page's own measures, read by its test and its benchmark).
    onFrame: function () {
      var now = performance.now();
      var begin = document.timeline && document.timeline.currentTime !== null ? document.timeline.currentTime : now;
      if (!state.firstFrame) state.firstFrame = now - state.clickTime;
      if (state.lastFrame) {
        var gap = now - state.lastFrame, beginGap = begin - state.lastBegin;
        state.gaps.push(gap);
        state.beginGaps.push(beginGap);
        if (state.gaps.length > 20000) state.gaps.shift();
        if (state.beginGaps.length > 20000) state.beginGaps.shift();
        if (gap > 25 && state.late.length < 5000) state.late.push([Module._prismar_show_ms(), gap]);
        if (beginGap > 25 && state.skipped.length < 5000) state.skipped.push([Module._prismar_show_ms(), beginGap]);
      }
      state.lastFrame = now;
      state.lastBegin = begin;
      state.frames++;
      // A picture of the frame just drawn with its show time, taken in the same task (asked
      // for by setting captureNext: the page's test holds it against the desktop program).
      if (state.captureNext) {
        state.captureNext = false;
        state.capture = { ms: Module._prismar_show_ms(), png: canvas.toDataURL("image/png") };
      }
    }
  };
  Promise.all(files.map(load)).then(function (data) {
    state.data = data;
    askToStart();
  }, function (e) {
    fail("The show's data failed to load (" + e.message + "). Check that orvale.tdf and orvale.it are beside this page.");
  });

  screen.addEventListener("click", start);
  document.addEventListener("keydown", function (e) {
    if (!state.started || state.ended) {
      if (!e.repeat) start();
      e.preventDefault();
      return;
    }
    if (e.key === "f" || e.key === "F") fullScreen();
  }, true);
  document.getElementById("full").addEventListener("click", function () { fullScreen(); canvas.focus(); });
  var s = document.createElement("script");
  s.src = "prismar.js";
  s.onerror = function () { fail("The program (prismar.js) failed to load."); };
  document.body.appendChild(s);
})();
