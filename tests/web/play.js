// The game in a browser: headless Chromium opens the served page, taps through the start screen
// into level 1 and wins it, with real touches and mouse strokes on the canvas where a player's
// finger would land; then reloads the page and finds the coins and level 2 kept in the browser's
// storage. On the way it opens level 1's walkthrough page from the in-level bar and finds it in
// a new tab. Prints the frames per second of the running level, the longest frame of the boot
// and of the level's loading, and the bytes the page's files took on the wire (the server sends
// them compressed), and saves a screenshot of the level.
//
// usage: node play.js PAGE_FOLDER OUT_FOLDER   (NODE_MODULES: the folder holding puppeteer-core)
'use strict';
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require(path.join(process.env.NODE_MODULES || 'node_modules', 'puppeteer-core'));

const [pageFolder, outFolder] = process.argv.slice(2);
if (!pageFolder || !outFolder) {
  console.error('usage: node play.js PAGE_FOLDER OUT_FOLDER');
  process.exit(2);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

function findChromium() {
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim();
    } catch (e) { /* try the next name */ }
  }
  throw new Error('no chromium on PATH (Debian: apt-get install chromium)');
}

// The page server of ./dev web, on a free port.
function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [path.join(__dirname, '../../tools/web/serve.py'), pageFolder, '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    server.on('error', reject);
    server.stdout.on('data', (chunk) => {
      const m = chunk.toString().match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve({ server, url: m[0] });
    });
    server.on('exit', (code) => reject(new Error('the page server stopped: ' + code)));
  });
}

class Game {
  constructor(page) { this.page = page; }

  query(line) { return this.page.evaluate((l) => Module.wugoQuery(l), line); }
  async state() { return (await this.query('state'))[0]; }

  // Waits until `test(state)` holds, checking every frame or so.
  async until(what, test, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    let last;
    while (Date.now() < end) {
      try {
        last = await this.state();
        if (test(last)) return last;
      } catch (e) { last = e.message; }
      await sleep(30);
    }
    throw new Error(`waited ${seconds} s for ${what}; last state: ${JSON.stringify(last)}`);
  }
  // Waits for an event the game reported (log, scene, outcome, sound...) that `test` accepts.
  async event(what, test, seconds = 20) {
    const end = Date.now() + seconds * 1000;
    while (Date.now() < end) {
      const lines = await this.page.evaluate(() => Module.wugoEvents);
      const found = lines.map((l) => JSON.parse(l)).find(test);
      if (found) return found;
      await sleep(30);
    }
    throw new Error(`waited ${seconds} s for ${what}`);
  }
  settled(scene) {
    return this.until(`${scene} with the curtain up`, (s) => s.scene === scene && s.curtain === 'idle');
  }

  // Where a finger takes hold of NAME, in the page's pixels; a thing covered there cannot be
  // taken hold of (a drop target can: nothing takes hold of it).
  async point(name, { target = false } = {}) {
    const p = (await this.query('point ' + name))[0];
    if (!p.reached && !target) throw new Error(`${name} is not reached by a touch at its point`);
    return { x: p.windowX, y: p.windowY };
  }
  async touchTap(name) {
    const p = await this.point(name);
    await this.page.touchscreen.touchStart(p.x, p.y);
    await sleep(50);
    await this.page.touchscreen.touchEnd();
  }
  async clickTap(name) {
    const p = await this.point(name);
    await this.page.mouse.click(p.x, p.y, { delay: 50 });
  }
  // A finger stroke from `from` by (dx, dy) pixels, or to `to`'s point, in `steps` moves.
  async touchDrag(from, { dx = 0, dy = 0, to = null, steps = 10 }) {
    const a = await this.point(from);
    const b = to ? await this.point(to, { target: true }) : { x: a.x + dx, y: a.y + dy };
    await this.page.touchscreen.touchStart(a.x, a.y);
    for (let i = 1; i <= steps; ++i) {
      await sleep(20);
      await this.page.touchscreen.touchMove(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
    }
    await sleep(20);
    await this.page.touchscreen.touchEnd();
  }
  async mouseDrag(from, to, steps = 10) {
    const a = await this.point(from);
    const b = await this.point(to, { target: true });
    await this.page.mouse.move(a.x, a.y);
    await this.page.mouse.down();
    for (let i = 1; i <= steps; ++i) {
      await sleep(20);
      await this.page.mouse.move(a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps);
    }
    await sleep(20);
    await this.page.mouse.up();
  }
}

async function framesPerSecond(page, seconds) {
  return page.evaluate((s) => new Promise((resolve) => {
    let frames = 0;
    const start = performance.now();
    const tick = (now) => {
      if (now - start >= s * 1000) return resolve(frames * 1000 / (now - start));
      ++frames;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  }), seconds);
}

// The page's own frames from the game's start: the gaps between them since the last reset.
function recordFrames() {
  const frames = { gaps: [], last: 0, reset() { this.gaps = []; this.last = 0; } };
  window.wugoFrames = frames;
  const tick = (now) => {
    if (typeof Module !== 'undefined' && Module.calledRun) {
      if (frames.last) frames.gaps.push(now - frames.last);
      frames.last = now;
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}
const frameGaps = (page) => page.evaluate(() => window.wugoFrames.gaps);
const longest = (gaps) => Math.max(0, ...gaps).toFixed(1);

// The bytes a plain client (no Accept-Encoding) gets for a file.
function plainBytes(url) {
  return new Promise((resolve, reject) => {
    http.get(url, (res) => {
      let bytes = 0;
      res.on('data', (chunk) => { bytes += chunk.length; });
      res.on('end', () => resolve({ bytes, encoding: res.headers['content-encoding'] }));
    }).on('error', reject);
  });
}

function check(ok, what) {
  if (!ok) throw new Error(what);
  console.log('ok: ' + what);
}

// An upright 9:16 phone of 720 × 1280 pixels, and the same phone turned on its side.
const upright = { width: 360, height: 640, deviceScaleFactor: 2, isMobile: true, hasTouch: true };
const sideways = { ...upright, width: 640, height: 360 };

async function main() {
  fs.mkdirSync(outFolder, { recursive: true });
  const { server, url } = await serve();
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'wugo-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: findChromium(),
    headless: true,
    userDataDir: profile,
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--enable-unsafe-swiftshader',
      '--autoplay-policy=user-gesture-required',
      ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])],
  });
  try {
    const page = await browser.newPage();
    await page.setViewport(upright);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    page.on('console', (m) => {
      if (m.type() === 'error' || m.type() === 'warn') console.log('page: ' + m.text());
    });
    const encodings = {};
    page.on('response', (r) => { encodings[path.basename(new URL(r.url()).pathname)] = r.headers()['content-encoding']; });
    await page.evaluateOnNewDocument(recordFrames);
    const game = new Game(page);
    const loadStart = Date.now();
    await page.goto(url);
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun, { timeout: 60000 });
    await game.settled('GameStart');
    console.log(`boot: ${((Date.now() - loadStart) / 1000).toFixed(1)} s to the start screen`);
    const boot = await frameGaps(page);
    console.log(`boot: the game's first frame ${(boot[0] || 0).toFixed(1)} ms (its start), then the longest ` +
      `${longest(boot.slice(1))} ms of ${boot.length - 1} until the start screen`);

    // What the files took on the wire, against their size.
    const entries = await page.evaluate(() => performance.getEntriesByType('navigation')
      .concat(performance.getEntriesByType('resource'))
      .map((e) => ({ name: e.name, transfer: e.transferSize, size: e.decodedBodySize })));
    let transferred = 0, size = 0;
    for (const file of ['index.html', 'index.js', 'index.wasm', 'index.data']) {
      const e = entries.find((x) => path.basename(new URL(x.name).pathname || '/') === file ||
        (file === 'index.html' && new URL(x.name).pathname === '/'));
      if (!e) throw new Error(`the page never loaded ${file}`);
      transferred += e.transfer;
      size += e.size;
      console.log(`download: ${file.padEnd(10)} ${(e.transfer / 1024).toFixed(0).padStart(6)} KB on the wire` +
        ` for ${(e.size / 1024).toFixed(0).padStart(6)} KB`);
    }
    console.log(`download: all       ${(transferred / 1024).toFixed(0).padStart(6)} KB on the wire for ` +
      `${(size / 1024).toFixed(0).padStart(6)} KB`);
    check(['index.js', 'index.wasm', 'index.data'].every((f) => encodings[f] === 'gzip'),
      'the program, its loader and its package come gzip-compressed');
    const plain = await plainBytes(url + 'index.wasm');
    check(plain.encoding === undefined && plain.bytes === fs.statSync(path.join(pageFolder, 'index.wasm')).size,
      'a client that asks for no compression gets the program as it is');
    let s = await game.state();
    check(s.gold === 100 && JSON.stringify(s.open) === '["GameSceneHorse"]', 'a first run: 100 coins, level 1 open');

    const audio = () => page.evaluate(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state);
    // Headless Chromium may let sound start without a gesture; the state is printed as it is.
    console.log(`audio: ${await audio()} before the first touch`);
    // A touch is one tap, not a touch and the mouse click a browser makes of it: each button press
    // plays the click sound once.
    const clicks = () => game.page.evaluate(() => Module.wugoEvents.filter((l) => l.includes('"name":"click"')).length);
    await page.evaluate(() => { Module.wugoEvents.length = 0; });
    await game.touchTap('playBtn');
    await game.settled('GameSelect');
    check(await clicks() === 1, 'a touch on the play button is one press');
    check(await audio() === 'running', 'the first touch starts the sound');
    await page.evaluate(() => { Module.wugoEvents.length = 0; });
    await game.clickTap('GameSceneHorse');
    await game.settled('GameReady');
    check(await clicks() === 1, 'a mouse click on the level card is one press');
    await page.evaluate(() => window.wugoFrames.reset());
    await game.touchTap('start');
    await game.until('level 1 with its bar', (st) => st.scene === 'GameSceneHorse' && st.stack.includes('GameState') &&
      st.curtain === 'idle', 30);
    const level = await frameGaps(page);
    console.log(`level: the longest frame ${longest(level)} ms of ${level.length} from the intro's start button to level 1`);
    await sleep(500);
    await page.screenshot({ path: path.join(outFolder, 'web_level1.png') });

    const fps = await framesPerSecond(page, 3);
    console.log(`fps: ${fps.toFixed(1)} frames per second in level 1 at 720 x 1280 pixels`);

    // Turned on its side the canvas fills the window again, the picture upright inside it.
    await page.setViewport(sideways);
    await page.waitForFunction(() => Module.canvas.width === 1280 && Module.canvas.height === 720, { timeout: 5000 });
    await sleep(300);
    await page.screenshot({ path: path.join(outFolder, 'web_level1_sideways.png') });
    const horse = await game.point('horse/head', { target: true });
    check(horse.x > 0 && horse.x < sideways.width && horse.y > 0 && horse.y < sideways.height,
      `turned sideways the canvas follows the window (the horse's head at ${horse.x}, ${horse.y})`);
    // Headless Chromium draws on the processor: fewer pixels, less of its work in the figure.
    await page.setViewport({ ...upright, deviceScaleFactor: 1 });
    await page.waitForFunction(() => Module.canvas.width === 360 && Module.canvas.height === 640, { timeout: 5000 });
    await sleep(300);
    const fpsSmall = await framesPerSecond(page, 3);
    console.log(`fps: ${fpsSmall.toFixed(1)} frames per second in level 1 at 360 x 640 pixels`);
    // Back by way of a turn: headless Chromium raises no event for a new pixel ratio alone.
    await page.setViewport(sideways);
    await page.waitForFunction(() => Module.canvas.width === 1280, { timeout: 5000 });
    await page.setViewport(upright);
    await page.waitForFunction(() => Module.canvas.width === 720 && Module.canvas.height === 1280, { timeout: 5000 });
    await sleep(300);

    // The walkthrough button opens level 1's page in a new tab, pictures and all.
    const tabOpened = new Promise((resolve) => browser.once('targetcreated', resolve));
    await game.touchTap('strategy');
    const target = await Promise.race([tabOpened, sleep(10000).then(() => null)]);
    check(target !== null, 'the walkthrough button opens a new tab');
    const tab = await target.page();
    await tab.waitForFunction(() => document.readyState === 'complete' &&
      [...document.images].every((i) => i.complete), { timeout: 15000 });
    const walkthrough = await tab.evaluate(() => ({
      title: document.title, pictures: [...document.images].map((i) => i.naturalWidth) }));
    check(tab.url() === url + 'raiders/1.html' && walkthrough.title.includes('第1关'),
      `the tab shows level 1's walkthrough page (${tab.url()}: ${walkthrough.title})`);
    check(walkthrough.pictures.length > 0 && walkthrough.pictures.every((w) => w > 0),
      `the page's ${walkthrough.pictures.length} pictures are there`);
    await tab.screenshot({ path: path.join(outFolder, 'web_walkthrough1.png') });
    await tab.close();
    await page.bringToFront();
    s = await game.state();
    check(s.scene === 'GameSceneHorse' && !s.gameState, 'the level goes on after the walkthrough');

    // The ice cream out of the hero's hand, turned over into a horn, onto the horse's head.
    await game.touchDrag('icecream', { dx: 20, dy: -15, steps: 4 });
    await sleep(500);
    await game.touchTap('icecream');
    await sleep(1200);
    await game.mouseDrag('icecream', 'horse/head');
    const outcome = await game.event('the outcome of level 1', (e) => e.ev === 'outcome');
    check(outcome.state === 'gameWin', `level 1 won: ${outcome.caption}`);
    s = await game.until('the first clear paid', (st) => st.gold === 110);
    check(s.open.includes('GameScenePrecog'), 'level 2 open after the win');
    // What the win saved is on its way to the browser storage; the reload waits for nothing else.
    await page.waitForFunction(() => !Module.wugoSyncPending(), { timeout: 10000 });

    await page.reload();
    await page.waitForFunction(() => typeof Module !== 'undefined' && Module.calledRun, { timeout: 60000 });
    await game.settled('GameStart');
    s = await game.state();
    check(s.gold === 110 && s.open.includes('GameScenePrecog'), 'after a reload: 110 coins and level 2 open');
    check(errors.length === 0, 'no error on the page' + (errors.length ? ': ' + errors.join('; ') : ''));
  } finally {
    await browser.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().then(() => process.exit(0), (e) => {
  console.error('FAILED: ' + (e && e.stack || e));
  process.exit(1);
});
