// The built web game in a browser tab, driven through globalThis.cascadeDriver (the desktop driver's commands,
// one JSON line in, one out) and through real touch events on its canvas.

import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { builtPageExists, webRoot, outputFolder } from './server.mjs';

// Ends the test file before it starts when there is no built page: skipped (exit status 77, which ctest counts
// as skipped), or failed when CASCADE_WEB_REQUIRED=1 says the page must be there.
export function requireBuiltPage() {
  if (builtPageExists()) return;
  const text = `no built web game in ${webRoot}; scripts/build-web.sh ${webRoot} builds it`;
  if (process.env.CASCADE_WEB_REQUIRED === '1') {
    console.error(`FAIL: ${text}`);
    process.exit(1);
  }
  console.log(`SKIP: ${text}`);
  process.exit(77);
}

// Writes a PNG into the output folder; returns its path.
export function saveScreenshot(name, png) {
  mkdirSync(outputFolder, { recursive: true });
  const path = join(outputFolder, name);
  writeFileSync(path, png);
  return path;
}

const suits = ['PileDiamond', 'PileHeart', 'PileSpade', 'PileClub'];

// An "arrange" command: piles by name with cards "suit_rank", "~" in front for face down; every card not named
// goes face down into the stock.
export function arrangeCommand(layout, state = 'playing') {
  const piles = {};
  const used = new Set();
  for (const [pile, cards] of Object.entries(layout)) {
    piles[pile] = cards.map((entry) => {
      const name = entry.replace(/^~/, '');
      used.add(name);
      return [name, !entry.startsWith('~')];
    });
  }
  const stock = [];
  for (let suit = 0; suit < 4; ++suit) {
    for (let rank = 1; rank <= 13; ++rank) {
      if (!used.has(`${suit}_${rank}`)) stock.push([`${suit}_${rank}`, false]);
    }
  }
  piles.PileDraw = [...stock, ...(piles.PileDraw ?? [])];
  return { cmd: 'arrange', piles, state };
}

// The four foundations from the ace up to `upTo` (suits 0 to 3: diamonds, hearts, spades, clubs).
export function foundationsUpTo(upTo, except = []) {
  const layout = {};
  suits.forEach((pile, suit) => {
    layout[pile] = [];
    for (let rank = 1; rank <= upTo; ++rank) {
      if (!except.includes(`${suit}_${rank}`)) layout[pile].push(`${suit}_${rank}`);
    }
  });
  return layout;
}

export class Game {
  // Opens the page with `query` (its options, as on the desktop command line) on a phone-sized screen and
  // waits for the first frame.
  static async open(browser, server, { width = 390, height = 844, query = 'driver=1' } = {}) {
    const tab = await browser.newPage();
    await tab.emulatePhone(width, height);
    const game = new Game(tab, `${server.url}/?${query}`);
    await tab.navigate(game.url);
    await game.waitReady();
    return game;
  }

  constructor(tab, url) {
    this.tab = tab;
    this.url = url;
  }

  async waitReady() {
    await this.tab.waitUntil('globalThis.cascadeReady === true', 60000, 'the first frame (cascadeReady)');
  }

  async reload() {
    await this.tab.reload();
    await this.waitReady();
  }

  // One driver command; its answer, which must say ok unless `mayFail`.
  async send(command, mayFail = false) {
    const line = await this.tab.evaluate(`cascadeDriver(${JSON.stringify(JSON.stringify(command))})`, 130000);
    const answer = JSON.parse(line);
    if (!mayFail && !answer.ok) throw new Error(`${JSON.stringify(command).slice(0, 300)}: ${line}`);
    return answer;
  }

  state() {
    return this.send({ cmd: 'state' });
  }

  object(name) {
    return this.send({ cmd: 'object', name });
  }

  frames(n, dt = 1 / 60) {
    return this.send({ cmd: 'frames', n, dt });
  }

  // Lays the table out and lets every glide end.
  async arrange(layout) {
    await this.frames(60, 0.1);  // the deal ends
    await this.send(arrangeCommand(layout));
    await this.frames(1, 0.4);
  }

  // The cards of a pile, bottom first, "~" marking face-down ones.
  static pile(state, name) {
    return state.piles[name].map(([card, faceUp]) => (faceUp ? card : `~${card}`));
  }

  // Where a world position is on the page, in CSS pixels: the camera shows 10 world units from the bottom of
  // the canvas to its top, centred on 0.
  async pageOf([x, y]) {
    const { screen } = await this.state();
    const [width, height] = screen;
    const rect = await this.tab.evaluate(`(() => {
      const r = document.getElementById('canvas').getBoundingClientRect();
      return { left: r.left, top: r.top, width: r.width, height: r.height };
    })()`);
    const perUnit = height / 10;
    const px = width / 2 + x * perUnit;
    const py = height / 2 - y * perUnit;
    return [rect.left + (px * rect.width) / width, rect.top + (py * rect.height) / height];
  }

  // The centre of an object on the page, in CSS pixels.
  async pointOf(name) {
    const object = await this.object(name);
    if (!object.exists || !object.active) throw new Error(`${name} is not on screen`);
    return this.pageOf(object.position);
  }

  // Real touches: each touch event is followed by one frame of the game, which reads the events the page
  // queued (under the driver no frame runs by itself).
  async touch(points) {
    await this.tab.touch(points, () => this.frames(1));
  }

  async tapAt(point) {
    await this.touch([point]);
  }

  async tapObject(name) {
    await this.tapAt(await this.pointOf(name));
  }

  // A finger drag from one object to another in twelve moves.
  async dragObject(name, to) {
    const from = await this.pointOf(name);
    const target = await this.pointOf(to);
    const points = [];
    for (let i = 0; i <= 12; ++i) {
      points.push([from[0] + ((target[0] - from[0]) * i) / 12, from[1] + ((target[1] - from[1]) * i) / 12]);
    }
    await this.touch(points);
  }

  async screenshot(name, scale = 1) {
    return saveScreenshot(name, await this.tab.screenshot(scale));
  }
}
