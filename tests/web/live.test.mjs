// The web game as a phone runs it: no driver, the frame loop on the browser's animation frames, real touches.
// Where the stock and a card lie is read first from a driver session of the same deal on the same screen; the
// live page (with verbose=1, so that its log reaches the console) then has to react to a finger there.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Browser } from './cdp.mjs';
import { Server, webRoot } from './server.mjs';
import { Game, requireBuiltPage } from './game.mjs';

requireBuiltPage();

let server;
let browser;

before(async () => {
  server = await Server.start(webRoot);
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

async function logShows(tab, text, timeoutMs) {
  const deadline = Date.now() + timeoutMs;
  while (Date.now() < deadline) {
    if (tab.messages.some((m) => m.text.includes(text))) return true;
    await sleep(50);
  }
  return false;
}

// The deal runs in real time here, and on a busy machine its glides may not be over when the test first touches
// the table, so a touch that the log does not show within two seconds is made again, five times at most.
async function touchUntilLogged(tab, points, text) {
  for (let attempt = 0; attempt < 5; ++attempt) {
    // Real time between the touch events, as a finger makes them; the live loop reads them on its own.
    await tab.touch(points, () => sleep(40));
    if (await logShows(tab, text, 2000)) return true;
  }
  return false;
}

test('the live page takes a tap on the stock and a drag of a card', async () => {
  const query = 'seed=7&scene=Game-Portrait';
  const probe = await Game.open(browser, server, { query: `driver=1&${query}` });
  await probe.frames(60, 0.1);
  const state = await probe.state();
  const card = state.piles.PileTable7.at(-1)[0];
  const stock = await probe.pointOf('PileDraw');
  const from = await probe.pointOf(card);
  await probe.tab.send('Target.closeTarget', { targetId: probe.tab.targetId });

  const tab = await browser.newPage();
  await tab.emulatePhone(390, 844);
  await tab.navigate(`${server.url}/?verbose=1&${query}`);
  await tab.waitUntil('globalThis.cascadeReady === true', 60000, 'the first frame');
  assert.equal(await tab.evaluate('typeof cascadeDriver === "function" && JSON.parse(cascadeDriver("{}")).ok'), false);
  await sleep(3500);  // the deal's glides end

  assert.ok(await touchUntilLogged(tab, [stock], 'Clicked: PileDraw'), JSON.stringify(tab.messages.slice(-10)));

  const points = [];
  for (let i = 0; i <= 10; ++i) points.push([from[0], from[1] + i * 20]);
  assert.ok(await touchUntilLogged(tab, points, `Drag name: ${card}`), JSON.stringify(tab.messages.slice(-10)));
  assert.deepEqual(await tab.policyViolations(), []);
  const errors = tab.messages.filter((m) => m.kind === 'exception');
  assert.deepEqual(errors, []);
});
