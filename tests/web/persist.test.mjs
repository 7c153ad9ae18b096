// The web game's data folder across visits: a move is kept when the tab is closed at once, before the copy of
// the folder to IndexedDB could finish (the page's journal in localStorage brings it back), and a journal
// older than the IndexedDB copy is ignored.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Browser } from './cdp.mjs';
import { Server, webRoot } from './server.mjs';
import { Game, foundationsUpTo, requireBuiltPage } from './game.mjs';

requireBuiltPage();

// Each test has its own server and a browser with a profile of its own: a new installation.
async function start(t) {
  const server = await Server.start(webRoot);
  t.after(() => server.stop());
  const browser = await Browser.launch();
  t.after(() => browser.close());
  return { server, browser };
}

// Runs `commands` (driver commands) and closes the tab at once, not waiting for anything the commands started
// (the copy to IndexedDB); answers the last command's answer.
async function runAndClose(browser, game, commands) {
  const answer = game.tab.evaluate(`(() => {
    let answer;
    for (const command of ${JSON.stringify(commands.map((c) => JSON.stringify(c)))}) answer = cascadeDriver(command);
    return answer;
  })()`);
  const closed = browser.send('Target.closeTarget', { targetId: game.tab.targetId });
  const last = await answer;
  await closed;
  return JSON.parse(last);
}

// Keeps a read-write transaction on the data folder's IndexedDB store open (a request after each answer), as
// a busy browser or another tab may: the page's copies wait behind it until the tab is closed.
async function holdIndexedDb(game) {
  await game.tab.evaluate(`new Promise((resolve, reject) => {
    const open = indexedDB.open('/data');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction(db.objectStoreNames[0], 'readwrite').objectStore(db.objectStoreNames[0]);
      const again = () => { store.count().onsuccess = again; };
      again();
      resolve();
    };
  })`);
}

async function storedSettings(game) {
  return (await game.send({ cmd: 'settings' })).settings;
}

test('a move is kept when the tab is closed before its copy to IndexedDB is done', async (t) => {
  const { server, browser } = await start(t);
  const game = await Game.open(browser, server, { query: 'driver=1&seed=7&scene=Game-Portrait' });
  const layout = foundationsUpTo(12);
  layout.PileTable1 = ['3_13'];
  layout.PileTable2 = ['2_13'];
  layout.PileTable3 = ['1_13'];
  layout.PileTable4 = ['0_13'];
  await game.arrange(layout);
  await holdIndexedDb(game);
  const answer = await runAndClose(browser, game, [{ cmd: 'drag', object: '3_13', to: '3_12' }, { cmd: 'settings' }]);
  const kept = JSON.parse(answer.settings.savedGame.value);
  assert.equal(kept.moves, 1, 'the move was saved before the reload');
  // A new tab opens the menu, which leaves the kept game as it is.
  const next = await Game.open(browser, server, { query: 'driver=1&scene=Menu' });
  const settings = await storedSettings(next);
  assert.deepEqual(JSON.parse(settings.savedGame.value), kept);
  assert.ok(answer.settings.savedGameStep0, 'the move has an undo step');
  assert.equal(settings.savedGameStep0?.value, answer.settings.savedGameStep0.value, 'its undo step too');
});

test('a journal older than the IndexedDB copy is ignored', async (t) => {
  const { server, browser } = await start(t);
  const game = await Game.open(browser, server, { query: 'driver=1&scene=Menu' });
  const key = 'cascade-data-journal';
  const set = (value) => ({ cmd: 'set_setting', key: 'journalTest', type: 'int', value });
  const oldJournal = await game.tab.evaluate(`cascadeDriver(${JSON.stringify(JSON.stringify(set(1)))}),
    localStorage.getItem('${key}')`);
  assert.match(oldJournal, /^\d+ \/data\/settings\.db /);
  await game.send(set(2));
  await game.tab.waitUntil(`!Module.cascadeData.copying() && localStorage.getItem('${key}') === null`, 30000,
    'the copy to IndexedDB, which drops the journal');
  await game.tab.evaluate(`localStorage.setItem('${key}', ${JSON.stringify(oldJournal)})`);
  await game.reload();
  assert.equal((await storedSettings(game)).journalTest.value, 2);
  // The old journal is gone (the start may have journalled a save of its own since).
  const generation = (journal) => Number(journal?.split(' ')[0] ?? 0);
  const journal = await game.tab.evaluate(`localStorage.getItem('${key}')`);
  assert.ok(journal === null || generation(journal) > generation(oldJournal), 'the old journal is removed');
});
