// What a save costs the browser build's main thread: the page's journal of the settings store in localStorage
// (src/app/web/pre.js), written synchronously at each save before the copy to IndexedDB starts. Two store
// images: the one a played game leaves (the kept game with its undo steps), and the same with 1,000 rows of
// statistics added. Each round journals both, in turn; the figures are medians with the lowest and highest.
//
// Usage: node bench/web/journal-bench.mjs [WEB_ROOT] [ROUNDS]   (needs build/cascade-server and sqlite3)

import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, rmSync } from 'node:fs';
import { cpus, loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from '../../tests/web/cdp.mjs';
import { Server } from '../../tests/web/server.mjs';
import { Game } from '../../tests/web/game.mjs';

const root = process.argv[2] ?? 'build/web';
const rounds = Number(process.argv[3] ?? 21);
const server = await Server.start(root);
const browser = await Browser.launch();
const folder = mkdtempSync(join(tmpdir(), 'cascade-journal-bench-'));
try {
  const game = await Game.open(browser, server, { query: 'driver=1&seed=7&scene=Game-Portrait' });
  await game.frames(60, 0.1);
  for (let i = 0; i < 24; ++i) {
    await game.send({ cmd: 'key', key: 'd' });
    await game.frames(1, 0.4);
  }
  const played = Buffer.from(await game.tab.evaluate(`btoa(String.fromCharCode(...FS.readFile('/data/settings.db')))`), 'base64');
  const file = join(folder, 'settings.db');
  writeFileSync(file, played);
  const rows = Array.from({ length: 1000 }, (_, i) =>
    `(${1766000000 + i * 600},${i % 2},${100 + (i % 700)},${60 + (i % 900)},${i % 3 === 0 ? 1 : 0},${40 + (i % 120)})`);
  execFileSync('sqlite3', [file], {
    input: 'CREATE TABLE IF NOT EXISTS games (date INTEGER, drawThree INTEGER, score INTEGER, seconds INTEGER, won INTEGER, moves INTEGER);\n' +
      `INSERT INTO games VALUES ${rows.join(',')};\n`,
  });
  const withRows = readFileSync(file);
  await game.tab.evaluate(`FS.writeFile('/data/played.db', Uint8Array.from(atob('${played.toString('base64')}'), (c) => c.charCodeAt(0)));
    FS.writeFile('/data/rows.db', Uint8Array.from(atob('${withRows.toString('base64')}'), (c) => c.charCodeAt(0)))`);
  const times = { played: [], rows: [] };
  for (let round = 0; round < rounds; ++round) {
    for (const name of Object.keys(times)) {
      times[name].push(await game.tab.evaluate(`(() => {
        const start = performance.now();
        Module.cascadeData.persist('/data/${name}.db');
        return performance.now() - start;
      })()`));
    }
  }
  const journal = await game.tab.evaluate(`localStorage.getItem('cascade-data-journal').length`);
  const median = (list) => [...list].sort((a, b) => a - b)[Math.floor(list.length / 2)];
  const range = (list) => `${median(list).toFixed(2)} ms (${Math.min(...list).toFixed(2)} to ${Math.max(...list).toFixed(2)})`;
  console.log(`${cpus().length} cores, load average ${loadavg().map((l) => l.toFixed(1)).join(' ')}, ${rounds} rounds`);
  console.log('| Store image | Bytes | Journal (characters) | Save cost on the main thread, median (lowest to highest) |');
  console.log('|---|---|---|---|');
  console.log(`| a played game (kept game, undo steps) | ${played.length} | ${Math.ceil(played.length / 3) * 4 + 30} | ${range(times.played)} |`);
  console.log(`| the same with 1,000 statistics rows | ${withRows.length} | ${journal} | ${range(times.rows)} |`);
} finally {
  await browser.close();
  await server.stop();
  rmSync(folder, { recursive: true, force: true });
}
