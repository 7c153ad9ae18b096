// Playing the web game in headless Chromium on a phone-sized screen: a game won through the driver's commands,
// and one won with real touch taps and drags (Input.dispatchTouchEvent) in portrait (390x844) and landscape
// (844x390). Screenshots of each go to the build folder (web-tests/).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { Browser } from './cdp.mjs';
import { Server, webRoot } from './server.mjs';
import { Game, foundationsUpTo, requireBuiltPage } from './game.mjs';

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

async function expectWon(game) {
  await game.frames(6);
  const state = await game.state();
  assert.equal(state.gameState, 'gamewon', JSON.stringify(state.piles));
  for (const pile of ['PileDiamond', 'PileHeart', 'PileSpade', 'PileClub']) assert.equal(state.piles[pile].length, 13);
  assert.equal((await game.object('WinBanner')).active, true);
  assert.deepEqual(await game.tab.policyViolations(), []);
}

test('a game is won through the driver commands', async () => {
  const game = await Game.open(browser, server, { query: 'driver=1&seed=7&scene=Game-Portrait' });
  await game.frames(60, 0.1);
  await game.screenshot('deal-portrait.png');
  // The README's picture: the same at a pixel ratio of 1.5, small enough for the repository.
  await game.screenshot('deal-portrait-small.png', 0.5);
  const layout = foundationsUpTo(12);
  layout.PileTable1 = ['3_13'];
  layout.PileTable2 = ['~2_13'];
  layout.PileTable3 = ['1_13'];
  layout.PileWaste = ['0_13'];
  await game.arrange(layout);
  let state = await game.state();
  assert.equal(state.scene, 'Game-Portrait');
  assert.deepEqual(Game.pile(state, 'PileTable2'), ['~2_13']);

  await game.send({ cmd: 'drag', object: '3_13', to: '3_12' });
  await game.send({ cmd: 'tap', object: '2_13' });  // turned up
  await game.frames(1, 0.4);
  state = await game.state();
  assert.deepEqual(Game.pile(state, 'PileTable2'), ['2_13']);
  await game.send({ cmd: 'drag', object: '2_13', to: '2_12' });
  await game.send({ cmd: 'drag', object: '1_13', to: '1_12' });
  await game.send({ cmd: 'drag', object: '0_13', to: '0_12' });
  await expectWon(game);
  await game.frames(90);
  await game.screenshot('won-portrait.png');
});

// Three kings on the table and one in the stock: a tap on the stock, a drag from the waste, a double tap that
// sends a king home and drags for the rest, all as a finger would do them.
async function winByTouch(orientation, width, height) {
  const scene = width < height ? 'Game-Portrait' : 'Game-Landscape';
  const game = await Game.open(browser, server, { width, height, query: `driver=1&seed=11&scene=${scene}` });
  const layout = foundationsUpTo(12);
  layout.PileTable2 = ['2_13'];
  layout.PileTable4 = ['1_13'];
  layout.PileTable6 = ['0_13'];
  await game.arrange(layout);  // 3_13, the one card left, lies face down in the stock
  let state = await game.state();
  assert.equal(state.scene, scene);
  assert.deepEqual(state.screen, [width * 3, height * 3], 'the canvas follows the viewport and the pixel ratio');
  await game.screenshot(`table-${orientation}.png`);

  await game.tapObject('PileDraw');
  await game.frames(1, 0.4);
  state = await game.state();
  assert.deepEqual(Game.pile(state, 'PileWaste'), ['3_13'], 'the tap on the stock drew its card');

  await game.dragObject('3_13', 'PileClub');
  await game.frames(1, 0.4);
  state = await game.state();
  assert.equal(state.piles.PileClub.at(-1)[0], '3_13', 'the drag put the king on its foundation');

  await game.tapObject('2_13');
  await game.tapObject('2_13');
  await game.frames(1, 0.4);
  state = await game.state();
  assert.equal(state.piles.PileSpade.at(-1)[0], '2_13', 'the double tap sent the king home');

  await game.dragObject('1_13', 'PileHeart');
  await game.frames(1, 0.4);
  await game.dragObject('0_13', 'PileDiamond');
  await expectWon(game);
  await game.frames(90);
  await game.screenshot(`won-${orientation}.png`);
}

test('real touch taps and drags win a game in portrait, 390x844', async () => {
  await winByTouch('portrait', 390, 844);
});

test('real touch taps and drags win a game in landscape, 844x390', async () => {
  await winByTouch('landscape', 844, 390);
});
