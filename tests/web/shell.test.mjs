// The web game's menu in headless Chromium at phone size: the first run signs in to the server that serves the
// page (same origin, no other address), and the player's choices and nickname are still there after a reload.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { Browser } from './cdp.mjs';
import { Server, serverPath, webRoot } from './server.mjs';
import { Game, requireBuiltPage } from './game.mjs';

requireBuiltPage();

let server;

before(async () => {
  server = await Server.start(webRoot);
});

after(async () => {
  await server?.stop();
});

// Each test starts from a new installation: a browser with a profile of its own.
async function freshBrowser(t) {
  const browser = await Browser.launch();
  t.after(() => browser.close());
  return browser;
}

function serverCounts() {
  const run = spawnSync(serverPath, ['counts', '--db', join(server.folder, 'server.db')], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  return Object.fromEntries(run.stdout.trim().split('\n').map((line) => line.split(' ')).map(([k, v]) => [k, Number(v)]));
}

function setting(settings, key) {
  return settings.settings[key]?.value;
}

test('the first run registers with the server that serves the page, the next one signs in', async (t) => {
  const game = await Game.open(await freshBrowser(t), server, { query: 'driver=1&scene=Menu' });
  assert.equal((await game.send({ cmd: 'wait_online', seconds: 30 })).idle, true);
  let state = await game.state();
  assert.equal(state.backend.url, server.url, 'the backend is the page origin');
  assert.equal(state.backend.available, true, JSON.stringify(state.backend.log));
  assert.equal(state.backend.signedIn, true, JSON.stringify(state.backend.log));
  assert.ok(state.backend.log.includes('RegisterPlayer.HasErrors:False'), JSON.stringify(state.backend.log));
  const myId = state.backend.myId;
  let settings = await game.send({ cmd: 'settings' });
  assert.equal(setting(settings, 'myId'), myId);
  assert.match(setting(settings, 'unique-id'), /^[0-9a-f]{32}$/);
  assert.equal(serverCounts().players, 1, 'the game registered one player');

  // The next visit signs in as the same player and runs the follow-up (the version data it stores).
  await game.reload();
  assert.equal((await game.send({ cmd: 'wait_online', seconds: 30 })).idle, true);
  state = await game.state();
  assert.equal(state.backend.signedIn, true, JSON.stringify(state.backend.log));
  assert.equal(state.backend.myId, myId);
  settings = await game.send({ cmd: 'settings' });
  assert.equal(setting(settings, 'nowVersionAndroid'), '', JSON.stringify(settings));
  assert.equal(serverCounts().players, 1);

  // Every request went to the page's own server, and the page's policy refused nothing.
  const paths = Object.keys(game.tab.responsesByPath());
  for (const path of ['/health', '/auth/authenticate', '/auth/register', '/event']) {
    assert.ok(paths.includes(path), `${path} in ${paths.join(' ')}`);
  }
  for (const response of game.tab.responses) assert.equal(new URL(response.url).origin, server.url, response.url);
  assert.deepEqual(await game.tab.policyViolations(), []);
});

test('the choices and the nickname are kept across a reload', async (t) => {
  const game = await Game.open(await freshBrowser(t), server, { query: 'driver=1&scene=Menu' });
  await game.frames(60);
  await game.send({ cmd: 'click', object: 'ButtonPolicyClose' });
  await game.frames(30);
  await game.send({ cmd: 'type', object: 'InputFieldName', text: 'Anh Web' });
  await game.send({ cmd: 'click', object: 'ButtonSaveName' });
  await game.frames(30);
  await game.send({ cmd: 'click', object: 'ButtonOptions' });
  await game.frames(30);
  await game.send({ cmd: 'toggle', object: 'Sound', on: false });
  await game.send({ cmd: 'select', object: 'DrawCards', index: 1 });
  await game.send({ cmd: 'click', object: 'ButtonCloseOptions' });
  await game.frames(30);
  let settings = await game.send({ cmd: 'settings' });
  assert.equal(setting(settings, 'drawCards'), 1);

  await game.reload();
  settings = await game.send({ cmd: 'settings' });
  assert.equal(setting(settings, 'playerName'), 'Anh Web');
  assert.equal(setting(settings, 'sound'), false);
  assert.equal(setting(settings, 'drawCards'), 1);
  assert.equal(setting(settings, 'policyClosed'), true);
  // The menu comes back without the first run's panels.
  await game.frames(30);
  assert.equal((await game.object('Policy_obj')).active, false);
  assert.equal((await game.object('Input_Name')).active, false);
  await game.screenshot('menu-portrait.png');
});

test("the menu's play button takes the orientation from the viewport's shape", async (t) => {
  const browser = await freshBrowser(t);
  for (const [width, height, scene] of [[390, 844, 'Game-Portrait'], [844, 390, 'Game-Landscape']]) {
    const game = await Game.open(browser, server, { width, height, query: 'driver=1&scene=Menu' });
    await game.frames(60);
    if ((await game.object('Policy_obj')).active) await game.send({ cmd: 'click', object: 'ButtonPolicyClose' });
    await game.frames(30);
    if ((await game.object('Input_Name')).active) {
      await game.send({ cmd: 'type', object: 'InputFieldName', text: 'Turner' });
      await game.send({ cmd: 'click', object: 'ButtonSaveName' });
      await game.frames(30);
    }
    assert.equal((await game.state()).deviceOrientation, width < height ? 'portrait' : 'landscape_left');
    await game.send({ cmd: 'click', object: 'ButtonPlay' });
    await game.frames(48);
    assert.equal((await game.state()).scene, scene, `${width}x${height}`);
  }
});
