// The page in a real browser: Debian's Chromium, headless, driven by playwright-core, with the
// page served on 127.0.0.1 by a small static server of this script's own.
//   node test_page.mjs PAGE_DIR OUT_DIR [--bench]
// with PRISMAR_WEB_NPM (the folder holding node_modules/playwright-core), PRISMAR_NATIVE (the
// desktop program) and PRISMAR_SHOW (its show folder) in the environment.
// Checks: the start screen waits for a click and says so; after the click the canvas shows
// what the desktop program shows at the same show time (its frame, scaled like the page);
// the AudioContext runs and the music mixed follows the show clock; no page errors; a page
// whose data is missing says so. With --bench it reports the first frame's delay after the
// click, the frame gaps over the run and the page's compressed size instead of checking.
import { createRequire } from "node:module";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const require = createRequire(import.meta.url);
const npmDir = process.env.PRISMAR_WEB_NPM;
const { chromium } = require(path.join(npmDir, "node_modules", "playwright-core"));
const [pageDir, outDir] = process.argv.slice(2);
const bench = process.argv.includes("--bench");
fs.mkdirSync(outDir, { recursive: true });

const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
// Serves a folder; names in `hidden` answer 404 (the page without its data).
function serve(dir, hidden) {
  return new Promise((resolve) => {
    const server = http.createServer((req, res) => {
      let name = decodeURIComponent(new URL(req.url, "http://x").pathname).replace(/^\/+/, "") || "index.html";
      const file = path.join(dir, path.normalize(name));
      if (!file.startsWith(dir) || hidden.includes(name) || !fs.existsSync(file)) {
        res.writeHead(404);
        res.end("not found");
        return;
      }
      const body = fs.readFileSync(file);
      res.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream", "Content-Length": body.length });
      res.end(body);
    });
    server.listen(0, "127.0.0.1", () => resolve(server));
  });
}

function which(cmd) {
  try {
    return execFileSync("sh", ["-c", "command -v " + cmd]).toString().trim();
  } catch {
    return "";
  }
}
const executablePath = process.env.CHROMIUM || which("chromium") || which("chromium-browser");
if (!executablePath) {
  console.log("web page: no chromium on PATH");
  process.exit(1);
}
const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
  "--disable-component-update", "--disable-sync", "--autoplay-policy=user-gesture-required", "--use-gl=swiftshader",
  "--enable-unsafe-swiftshader", "--ignore-gpu-blocklist"];
if (process.getuid?.() === 0) args.push("--no-sandbox");

let failures = 0, passes = 0;
function check(ok, what) {
  console.log((ok ? "  ok    " : "  FAIL  ") + what);
  if (ok) passes++;
  else failures++;
}

// The PNG's pixels (8-bit RGB, RGBA or palette indices, no interlace), for the comparison.
function readPng(file) {
  const buf = fs.readFileSync(file);
  let at = 8, width = 0, height = 0, channels = 0, palette = null;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), type = buf.toString("ascii", at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (type === "IHDR") {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      channels = { 2: 3, 3: 1, 6: 4 }[data[9]];
    } else if (type === "PLTE") palette = Buffer.from(data);
    else if (type === "IDAT") idat.push(data);
    at += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let p = 0;
      if (f === 1) p = a;
      else if (f === 2) p = b;
      else if (f === 3) p = (a + b) >> 1;
      else if (f === 4) {
        const q = a + b - c, pa = Math.abs(q - a), pb = Math.abs(q - b), pc = Math.abs(q - c);
        p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + p) & 255;
    }
    for (let x = 0; x < width; x++)
      for (let k = 0; k < 3; k++)
        out[(y * width + x) * 3 + k] = palette ? palette[line[x] * 3 + k] : line[x * channels + k];
    prev = line;
  }
  return { width, height, rgb: out };
}

// Mean absolute difference per channel between the page's canvas (any size) and a 320 x 240
// frame, the canvas sampled at each frame pixel's centre.
function difference(shot, frame) {
  let sum = 0;
  for (let y = 0; y < frame.height; y++)
    for (let x = 0; x < frame.width; x++) {
      const sx = Math.floor((x + 0.5) * shot.width / frame.width), sy = Math.floor((y + 0.5) * shot.height / frame.height);
      for (let k = 0; k < 3; k++) sum += Math.abs(shot.rgb[(sy * shot.width + sx) * 3 + k] - frame.rgb[(y * frame.width + x) * 3 + k]);
    }
  return sum / (frame.width * frame.height * 3);
}

// The bench: the show's stretch to play (PRISMAR_WEB_BENCH_START seconds in, for
// PRISMAR_WEB_BENCH_SECONDS), and the ray-cast block whose frames cost the most.
const seconds = Number(process.env.PRISMAR_WEB_BENCH_SECONDS || 30);
const benchStart = process.env.PRISMAR_WEB_BENCH_START || "";
const rayBlock = [153600, 184300];
const blankHtml = `<!doctype html><html><head><meta charset="utf-8"><link rel="icon" href="data:,"><style>
html, body { margin: 0; height: 100%; background: #000; overflow: hidden; }
#stage { position: fixed; inset: 0; display: flex; align-items: center; justify-content: center; }
canvas { width: min(100vw, calc(100vh * 4 / 3)); height: min(100vh, calc(100vw * 3 / 4)); image-rendering: pixelated; display: block; }
</style></head><body><div id="stage"><canvas id="canvas" width="640" height="480"></canvas></div><script>
var state = window.prismarPage = { frames: 0, gaps: [], late: [], lastFrame: 0, beginGaps: [], skipped: [], lastBegin: 0 };
var gl = document.getElementById("canvas").getContext("webgl", { alpha: false, antialias: false });
function frame(begin) {
  var now = performance.now();
  gl.clearColor(0, 0, 0, 1);
  gl.clear(gl.COLOR_BUFFER_BIT);
  if (state.lastFrame) {
    var gap = now - state.lastFrame, beginGap = begin - state.lastBegin;
    state.gaps.push(gap);
    state.beginGaps.push(beginGap);
    if (gap > 25) state.late.push([0, gap]);
    if (beginGap > 25) state.skipped.push([0, beginGap]);
  }
  state.lastFrame = now;
  state.lastBegin = begin;
  state.frames++;
  requestAnimationFrame(frame);
}
requestAnimationFrame(frame);
</script></body></html>`;

// The gaps between the page's frames over the next `secs` seconds (those before are dropped):
// as each frame was drawn, and between the animation frames they were drawn in.
async function measure(p, secs, isShow) {
  const from = await p.evaluate(([show]) => {
    const s = window.prismarPage;
    for (const list of [s.gaps, s.late, s.beginGaps, s.skipped]) list.length = 0;
    return show ? Module._prismar_show_ms() : 0;
  }, [isShow]);
  await p.waitForTimeout(secs * 1000);
  const r = await p.evaluate(([show]) => {
    const s = window.prismarPage;
    const g = s.gaps.slice(10), b = s.beginGaps.slice(10);  // past the start-up
    const sorted = g.slice().sort((x, y) => x - y);
    const median = sorted[g.length >> 1];
    // A begin gap of n refreshes skipped n - 1 of them.
    const refresh = b.slice().sort((x, y) => x - y)[b.length >> 1];
    return { frames: g.length, median, p99: sorted[Math.floor(g.length * 0.99)], max: sorted[g.length - 1],
             over25: g.filter((x) => x > 25).length, late15: g.filter((x) => x > 1.5 * median).length,
             beginOver25: b.filter((x) => x > 25).length,
             refreshesSkipped: b.reduce((n, x) => n + Math.max(0, Math.round(x / refresh) - 1), 0),
             late: s.late.slice(), skipped: s.skipped.slice(), showMs: show ? Module._prismar_show_ms() : 0 };
  }, [isShow]);
  r.showFrom = from;
  return r;
}

// How the page presents: the kind of context its canvas has, and the renderer behind the
// browser's WebGL (with whether it draws on the CPU), asked of a canvas of its own.
function presenting(p) {
  return p.evaluate(() => {
    const c = document.getElementById("canvas");
    const kind = c.getContext("webgl") ? "WebGL" : c.getContext("2d") ? "2D" : "none";
    const gl = document.createElement("canvas").getContext("webgl");
    const info = gl && gl.getExtension("WEBGL_debug_renderer_info");
    const renderer = gl ? String((info && gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) || gl.getParameter(gl.RENDERER)) : "none";
    return { kind, renderer, software: /swiftshader|llvmpipe|softpipe|software/i.test(renderer) };
  });
}

// The canvas against the desktop program's frame at the show time of that frame, both taken
// in the frame's own task; `name` names the files kept in OUT_DIR.
async function pictureCheck(page, name) {
  await page.evaluate(() => { window.prismarPage.captureNext = true; });
  await page.waitForFunction(() => window.prismarPage.capture, null, { timeout: 10000 });
  const cap = await page.evaluate(() => window.prismarPage.capture);
  const shotFile = path.join(outDir, name + ".png");
  fs.writeFileSync(shotFile, Buffer.from(cap.png.split(",")[1], "base64"));
  const ms = cap.ms;
  // The desktop program plays from the start at 60 frames a second, as the page does, up to
  // the frame at that time: effects that build on earlier frames have the same history.
  const nativeDir = path.join(outDir, name + "-native");
  fs.rmSync(nativeDir, { recursive: true, force: true });
  execFileSync(process.env.PRISMAR_NATIVE, ["--data", process.env.PRISMAR_SHOW, "--frames", nativeDir,
    "--fps", "60", "--to", ((ms + 1) / 1000).toFixed(3)],
    { env: { ...process.env, SDL_AUDIODRIVER: "dummy" }, stdio: "ignore" });
  const names = fs.readdirSync(nativeDir).filter((f) => /^frame_\d+\.png$/.test(f)).sort();
  const shot = readPng(shotFile);
  const d = difference(shot, readPng(path.join(nativeDir, names[names.length - 1])));
  const dEarlier = difference(shot, readPng(path.join(nativeDir, names[Math.max(0, names.length - 61)])));
  // The canvas is the view scaled by the nearest texel, sampled here at each view pixel's
  // centre. The page's frames come when the browser's animation frames do, not on the exact
  // 60 Hz grid, so effects that build on earlier frames (streaks, trails) differ a little:
  // the tolerance takes that, and the frame a second earlier must be clearly further off.
  check(d < 4 && d * 2 < dEarlier, `the canvas (${shot.width}x${shot.height}) shows the desktop program's frame at ${ms} ms: mean difference ${d.toFixed(3)} of 255 (the frame a second earlier: ${dEarlier.toFixed(3)})`);
}

const browser = await chromium.launch({ executablePath, args, headless: true });
try {
  // The page with its data, started with the query given (present=..., start=...): the start
  // screen is checked on the way. The page and the errors it reported come back.
  const server = await serve(pageDir, []);
  const url = "http://127.0.0.1:" + server.address().port + "/";
  async function startShow(query) {
    const page = await browser.newPage({ viewport: { width: 800, height: 600 } });
    const errors = [];
    page.on("pageerror", (e) => errors.push(String(e)));
    page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
    await page.goto(url + (query ? "?" + query : ""));
    await page.waitForFunction(() => /Click or press/.test(document.getElementById("message").textContent) || window.prismarPage.failed, null, { timeout: 60000 });
    const waiting = await page.evaluate(() => ({ text: document.getElementById("message").textContent, frames: window.prismarPage.frames }));
    check(/Click or press any key/.test(waiting.text) && waiting.frames === 0, "the start screen asks for a click or key and the show waits: " + waiting.text);
    await page.click("#screen");
    await page.waitForFunction(() => window.prismarPage.frames > 0 || window.prismarPage.failed, null, { timeout: 30000 });
    return { page, errors };
  }
  if (bench) {
    // Each way of presenting asked for (PRISMAR_WEB_BENCH_PRESENT, a comma list), one after
    // the other, then the floor.
    const shows = [];
    for (const present of (process.env.PRISMAR_WEB_BENCH_PRESENT || "auto").split(",")) {
      const { page } = await startShow("present=" + encodeURIComponent(present) + (benchStart ? "&start=" + encodeURIComponent(benchStart) : ""));
      const first = await page.evaluate(() => window.prismarPage.firstFrame);
      const how = await presenting(page);
      shows.push({ present, first, how, r: await measure(page, seconds, true) });
      await page.close();
    }
    // The floor: a page that only clears its WebGL canvas (the show's canvas size) each
    // animation frame, in the same browser for as long, so what the browser drops by itself
    // is told apart from the show's.
    const blankServer = await serve(outDir, []);
    const blankPage = await browser.newPage({ viewport: { width: 800, height: 600 } });
    const size = fs.readFileSync(path.join(pageDir, "index.html"), "utf8").match(/<canvas[^>]*width="(\d+)" height="(\d+)"/);
    fs.writeFileSync(path.join(outDir, "blank.html"), blankHtml.replace('width="640" height="480"', `width="${size[1]}" height="${size[2]}"`));
    await blankPage.goto("http://127.0.0.1:" + blankServer.address().port + "/blank.html");
    await blankPage.waitForFunction(() => window.prismarPage.frames > 0, null, { timeout: 30000 });
    const blank = await measure(blankPage, seconds, false);
    blankServer.close();
    const inBlock = (list) => list.filter(([ms]) => ms >= rayBlock[0] && ms < rayBlock[1]).length;
    let bytes = 0, gz = 0;
    for (const f of fs.readdirSync(pageDir)) {
      const b = fs.readFileSync(path.join(pageDir, f));
      bytes += b.length;
      gz += zlib.gzipSync(b, { level: 9 }).length;
    }
    const line = (what, r) => `${what}: ${r.frames} frames, gap median ${r.median.toFixed(2)} ms, p99 ${r.p99.toFixed(2)} ms, ` +
      `max ${r.max.toFixed(2)} ms, ${r.over25} gaps over 25 ms (${r.late15} over 1.5 x the median); ` +
      `between the animation frames drawn in: ${r.beginOver25} gaps over 25 ms, ${r.refreshesSkipped} refreshes skipped`;
    console.log(`web bench: page ${(bytes / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzip -9; over ${seconds} s each, one after the other in one browser on ${os.availableParallelism?.() ?? os.cpus().length} processors:`);
    for (const { present, first, how, r } of shows) {
      const bySecond = new Map();
      for (const [ms] of r.skipped) bySecond.set(Math.floor(ms / 1000), (bySecond.get(Math.floor(ms / 1000)) || 0) + 1);
      const worst = [...bySecond.entries()].sort((a, b) => b[1] - a[1]).slice(0, 12);
      console.log(`web bench:   the show, present=${present}, through its ${how.kind} canvas (WebGL: ${how.renderer}), first frame ${first.toFixed(0)} ms after the click`);
      console.log("web bench:     " + line(`${(r.showFrom / 1000).toFixed(1)}-${(r.showMs / 1000).toFixed(1)} s of show`, r));
      console.log(`web bench:     in the ray-cast block (${rayBlock[0] / 1000}-${rayBlock[1] / 1000} s of show), gaps over 25 ms: ${inBlock(r.late)} as drawn, ${inBlock(r.skipped)} between animation frames`);
      console.log("web bench:     animation frames over 25 ms after the one before, by second of show: " + (worst.map(([s, n]) => s + " s: " + n).join(", ") || "none"));
    }
    console.log("web bench:   " + line(`a blank WebGL page (${size[1]}x${size[2]})`, blank));
  } else {
    const { page, errors } = await startShow("");
    // Where the browser's WebGL draws on the CPU, the frames go to a 2D canvas (the quad and
    // the browser's copy back of every WebGL frame cost more there); elsewhere through WebGL.
    const how = await presenting(page);
    check(how.kind === (how.software ? "2D" : "WebGL"), `the page presents through its ${how.kind} canvas (WebGL: ${how.renderer})`);
    // The show runs a while; then the picture is caught with the show clock at that moment.
    await page.waitForTimeout(4000);
    const audio = await page.evaluate(() => {
      const ctx = Module.SDL2 && Module.SDL2.audioContext;
      return { state: ctx ? ctx.state : "none", show0: Module._prismar_show_ms(), music0: Module._prismar_music_seconds(), start: Module._prismar_start_ms() };
    });
    check(audio.state === "running", "the AudioContext runs after the click (" + audio.state + ")");
    await page.waitForTimeout(3000);
    const later = await page.evaluate(() => ({ show1: Module._prismar_show_ms(), music1: Module._prismar_music_seconds() }));
    const showGone = (later.show1 - audio.show0) / 1000, musicGone = later.music1 - audio.music0;
    // Both read in one task; the mixer fills the device a buffer at a time (at most 1024
    // frames at 48 kHz), so they agree to a frame and a buffer.
    const tolerance = 1 / 60 + 1024 / 44100;
    check(showGone > 2 && Math.abs(showGone - musicGone) <= tolerance,
      `the music follows the show clock: ${showGone.toFixed(3)} s of show, ${musicGone.toFixed(3)} s of music mixed (within ${tolerance.toFixed(3)} s)`);
    await pictureCheck(page, "page");
    check(errors.length === 0, "no page errors" + (errors.length ? ": " + errors.join(" | ") : ""));
    await page.close();
    // The WebGL form asked for by name: the same picture through the quad.
    const gl = await startShow("present=gl");
    await gl.page.waitForTimeout(7000);
    const glHow = await presenting(gl.page);
    check(glHow.kind === "WebGL", `asked for WebGL (present=gl), the page presents through its ${glHow.kind} canvas`);
    await pictureCheck(gl.page, "page-gl");
    check(gl.errors.length === 0, "no page errors through WebGL" + (gl.errors.length ? ": " + gl.errors.join(" | ") : ""));
    await gl.page.close();
    // A way of presenting the program does not know stops the show with a message.
    const odd = await startShow("present=sideways");
    await odd.page.waitForFunction(() => window.prismarPage.failed, null, { timeout: 10000 }).catch(() => {});
    const oddText = await odd.page.evaluate(() => document.getElementById("message").textContent);
    check(/could not start/.test(oddText), "present=sideways is refused: " + oddText);
    await odd.page.close();
  }
  server.close();

  if (!bench) {
    // The page without its data.
    const bare = await serve(pageDir, ["orvale.tdf", "orvale.it"]);
    const p2 = await browser.newPage();
    await p2.goto("http://127.0.0.1:" + bare.address().port + "/");
    await p2.waitForFunction(() => window.prismarPage && window.prismarPage.failed, null, { timeout: 30000 }).catch(() => {});
    const text = await p2.evaluate(() => document.getElementById("message").textContent);
    check(/data failed to load/.test(text), "a page without its data says so: " + text);
    bare.close();
  }
} finally {
  await browser.close();
}
if (!bench) {
  // A browser without WebGL: the page says what is missing instead of starting.
  const noGl = await chromium.launch({ executablePath, args: [...args, "--disable-3d-apis"], headless: true });
  try {
    const server = await serve(pageDir, []);
    const p3 = await noGl.newPage();
    await p3.goto("http://127.0.0.1:" + server.address().port + "/");
    const text = await p3.evaluate(() => document.getElementById("message").textContent);
    check(/no WebGL/.test(text), "a browser without WebGL is told so: " + text);
    server.close();
  } finally {
    await noGl.close();
  }
}
if (!bench) console.log(`web page: ${passes} passed, ${failures} failed`);
process.exit(failures ? 1 : 0);
