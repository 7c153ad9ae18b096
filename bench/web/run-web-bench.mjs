#!/usr/bin/env node
// The web game in headless Chromium, served by the real cascade-server: what a first visit downloads
// (compressed, as the browser received it), the time from navigation to the first frame drawn (a first visit
// with an empty cache, and a repeat visit that revalidates its cached files), and the frame time of the play
// scene beside the desktop build's.
//
// Usage: node bench/web/run-web-bench.mjs [WEB_ROOT] [ROUNDS]    (defaults: build/web, 7)
//   CASCADE_SERVER  cascade-server to serve the page (default build/cascade-server)
//   CASCADE_GAME    the desktop game for its frame time (default build/cascade)
//
// Each round runs, in this order: a first visit, a repeat visit, the browser's frame time and the desktop's, so
// a busy moment of the machine touches all of them; every figure is the median of the rounds with the lowest
// and highest in brackets. A visit is a phone's screen (390x844 CSS pixels at a pixel ratio of 3, touch) loading
// the page without the driver: the time is performance.now() when the page's "cascade-ready" event fires (the
// first frame is on the canvas), counted from the start of the navigation. A first visit starts a new browser
// with an empty profile.
//
// Frame time: the play scene (Game-Portrait, seed 7, the deal over) at 1170x2532 pixels, under the driver in
// both builds: one frame of play ({"cmd":"frames","n":1}) and one whole frame drawn ({"cmd":"render"}), 200
// times. In the browser the loop runs inside the page and ends by reading one pixel back, which waits until the
// drawing has really finished (WebGL on SwiftShader, Chromium's software GPU); the time per frame is the loop's
// time over 200. The desktop game runs headless with its software renderer, and the time includes the driver's
// pipe round trips.

import { spawn, execSync } from 'node:child_process';
import { cpus, loadavg, totalmem } from 'node:os';
import { statSync } from 'node:fs';
import { createInterface } from 'node:readline';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { Browser } from '../../tests/web/cdp.mjs';
import { Server } from '../../tests/web/server.mjs';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const webRoot = resolve(process.argv[2] || join(repository, 'build/web'));
const rounds = Number(process.argv[3] || 7);
const gamePath = process.env.CASCADE_GAME || join(repository, 'build/cascade');
const frameLoops = 200;

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

function figure(values, unit, digits = 1) {
  const text = `${median(values).toFixed(digits)} ${unit}`;
  const low = Math.min(...values).toFixed(digits);
  const high = Math.max(...values).toFixed(digits);
  return low === high ? text : `${text} (${low} to ${high})`;
}

async function phoneTab(browser) {
  const tab = await browser.newPage();
  await tab.emulatePhone(390, 844);
  await tab.send('Page.addScriptToEvaluateOnNewDocument', {
    source: `addEventListener('cascade-ready', () => { globalThis.cascadeReadyAt = performance.now(); });`,
  });
  return tab;
}

// One visit to the page; its time to the first frame and what it fetched.
async function visit(tab, url) {
  tab.responses.length = 0;
  await tab.send('Page.navigate', { url });
  const readyAt = await tab.waitUntil('globalThis.cascadeReadyAt', 60000, 'the first frame');
  // What arrives after the first frame (the manifest, the icons, the sign-in) counts towards the download too.
  await new Promise((done) => setTimeout(done, 3000));
  const responses = tab.responses.map((r) => ({ ...r, status: tab.wireStatus.get(r.requestId) ?? r.status }));
  return { readyAt, responses };
}

async function browserFrameTime(browser, url) {
  const tab = await browser.newPage();
  await tab.emulatePhone(390, 844);
  await tab.send('Page.navigate', { url: `${url}/?driver=1&seed=7&scene=Game-Portrait` });
  await tab.waitUntil('globalThis.cascadeReady === true', 60000, 'the first frame');
  const milliseconds = await tab.evaluate(`(() => {
    cascadeDriver('{"cmd":"frames","n":60,"dt":0.1}');
    const canvas = document.getElementById('canvas');
    const gl = canvas.getContext('webgl2') || canvas.getContext('webgl');
    const pixel = new Uint8Array(4);
    const finish = () => gl && gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
    cascadeDriver('{"cmd":"render"}');
    finish();
    const start = performance.now();
    for (let i = 0; i < ${frameLoops}; ++i) {
      cascadeDriver('{"cmd":"frames","n":1}');
      cascadeDriver('{"cmd":"render"}');
    }
    finish();
    return (performance.now() - start) / ${frameLoops};
  })()`);
  const screen = JSON.parse(await tab.evaluate(`cascadeDriver('{"cmd":"state"}')`)).screen;
  await tab.send('Target.closeTarget', { targetId: tab.targetId }).catch(() => {});
  return { milliseconds, screen };
}

async function desktopFrameTime() {
  const child = spawn(gamePath, ['--driver', '--headless', '--seed', '7', '--scene', 'Game-Portrait',
    '--size', '1170x2532', '--data-dir', execSync('mktemp -d').toString().trim()], { stdio: ['pipe', 'pipe', 'ignore'] });
  const lines = createInterface({ input: child.stdout });
  const answers = lines[Symbol.asyncIterator]();
  const send = async (command) => {
    child.stdin.write(`${JSON.stringify(command)}\n`);
    return JSON.parse((await answers.next()).value);
  };
  await send({ cmd: 'frames', n: 60, dt: 0.1 });
  await send({ cmd: 'render' });
  const start = performance.now();
  for (let i = 0; i < frameLoops; ++i) {
    await send({ cmd: 'frames', n: 1 });
    await send({ cmd: 'render' });
  }
  const milliseconds = (performance.now() - start) / frameLoops;
  await send({ cmd: 'quit' });
  return milliseconds;
}

const server = await Server.start(webRoot);
const url = server.url;
const load = [loadavg()[0]];
const cold = [];
const warm = [];
const browserFrames = [];
const desktopFrames = [];
let firstVisit = null;
let screen = null;
try {
  for (let round = 0; round < rounds; ++round) {
    const browser = await Browser.launch();
    try {
      const tab = await phoneTab(browser);
      const first = await visit(tab, `${url}/`);
      cold.push(first.readyAt);
      firstVisit ??= first.responses;
      warm.push((await visit(tab, `${url}/`)).readyAt);
      const frame = await browserFrameTime(browser, url);
      browserFrames.push(frame.milliseconds);
      screen = frame.screen;
    } finally {
      await browser.close();
    }
    desktopFrames.push(await desktopFrameTime());
    load.push(loadavg()[0]);
    process.stderr.write(`round ${round + 1}/${rounds}: first visit ${cold.at(-1).toFixed(0)} ms, repeat ${warm.at(-1).toFixed(0)} ms, ` +
      `frame ${browserFrames.at(-1).toFixed(2)} ms in the browser, ${desktopFrames.at(-1).toFixed(2)} ms on the desktop\n`);
  }
} finally {
  await server.stop();
}

const model = cpus()[0]?.model ?? 'unknown CPU';
const chromium = execSync('chromium --version 2>/dev/null || true').toString().trim();
console.log(`Machine: ${cpus().length} cores (\`nproc\`), ${model}, ${(totalmem() / 2 ** 30).toFixed(1)} GiB; ${chromium}; ` +
  `load average (1 min) ${Math.min(...load).toFixed(1)} to ${Math.max(...load).toFixed(1)} during the runs; ${rounds} rounds.`);
console.log();
console.log('| Request | Sent as (status) | Bytes on the wire, headers included | Bytes of the file |');
console.log('|---|---|---|---|');
let wire = 0;
let files = 0;
for (const response of firstVisit) {
  const path = new URL(response.url).pathname;
  const headers = Object.fromEntries(Object.entries(response.headers).map(([k, v]) => [k.toLowerCase(), v]));
  const name = path === '/' ? 'index.html' : path.slice(1);
  let size = '(API)';
  try {
    size = statSync(join(webRoot, name)).size;
    if (response.status === 200) files += size;
  } catch {
    // An API route.
  }
  wire += response.encodedDataLength ?? 0;
  console.log(`| ${path} | ${headers['content-encoding'] || 'as it is'} (${response.status}) | ${response.encodedDataLength ?? '?'} | ${size} |`);
}
console.log(`| all | | ${wire} (${(wire / 2 ** 20).toFixed(2)} MiB) | ${files} (${(files / 2 ** 20).toFixed(2)} MiB) |`);
console.log();
console.log('| What | Median (lowest to highest) |');
console.log('|---|---|');
console.log(`| navigation to the first frame, first visit (empty cache) | ${figure(cold, 'ms', 0)} |`);
console.log(`| navigation to the first frame, repeat visit (304s) | ${figure(warm, 'ms', 0)} |`);
console.log(`| play scene frame (one frame of play plus a whole frame drawn, ${screen?.join('x')}), browser | ${figure(browserFrames, 'ms', 2)} |`);
console.log(`| the same, desktop build (headless, software renderer) | ${figure(desktopFrames, 'ms', 2)} |`);
