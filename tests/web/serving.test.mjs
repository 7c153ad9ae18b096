// cascade-server's web root as Chromium sees it: a small page with a WebAssembly module, served by the real
// server. The page runs its module under the server's content security policy, which still blocks eval; it
// talks to the API on its own origin; a reload revalidates every file and gets 304 answers.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Browser } from './cdp.mjs';
import { Server } from './server.mjs';

// (module (func (export "answer") (result i32) i32.const 42))
const answerModule = Buffer.from([
  0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x05, 0x01, 0x60, 0x00, 0x01, 0x7f, 0x03, 0x02, 0x01,
  0x00, 0x07, 0x0a, 0x01, 0x06, 0x61, 0x6e, 0x73, 0x77, 0x65, 0x72, 0x00, 0x00, 0x0a, 0x06, 0x01, 0x04, 0x00,
  0x41, 0x2a, 0x0b,
]);

const page = `<!doctype html>
<html><head><meta charset="utf-8"><title>served</title>
<link rel="manifest" href="manifest.webmanifest"><link rel="stylesheet" href="page.css">
<script src="app.js"></script></head><body></body></html>`;

// Records what the browser let it do in globalThis.outcome.
const script = `
globalThis.outcome = (async () => {
  const result = {};
  const { instance } = await WebAssembly.instantiateStreaming(fetch('answer.wasm'));
  result.answer = instance.exports.answer();
  try {
    result.eval = eval('1 + 1');
  } catch (error) {
    result.eval = error.name;
  }
  const health = await fetch('/health');
  result.health = await health.json();
  result.background = getComputedStyle(document.body).backgroundColor;
  return result;
})();
`;

let root;
let server;
let browser;

before(async () => {
  root = mkdtempSync(join(tmpdir(), 'cascade-web-root-'));
  writeFileSync(join(root, 'index.html'), page);
  writeFileSync(join(root, 'app.js'), script);
  writeFileSync(join(root, 'answer.wasm'), answerModule);
  writeFileSync(join(root, 'page.css'), 'body { background: rgb(1, 2, 3); }');
  writeFileSync(join(root, 'manifest.webmanifest'), JSON.stringify({ name: 'served', display: 'fullscreen' }));
  server = await Server.start(root);
  browser = await Browser.launch();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  rmSync(root, { recursive: true, force: true });
});

test('a page runs its WebAssembly under the content security policy and reaches the API', async () => {
  const tab = await browser.newPage();
  await tab.navigate(`${server.url}/`);
  const outcome = await tab.evaluate('outcome');
  assert.equal(outcome.answer, 42, 'the module ran');
  assert.equal(outcome.eval, 'EvalError', 'eval stays blocked');
  assert.deepEqual(outcome.health, { status: 'ok' });
  assert.equal(outcome.background, 'rgb(1, 2, 3)', 'the style sheet applied');

  const responses = tab.responsesByPath();
  assert.equal(responses['/'].mimeType, 'text/html');
  assert.equal(responses['/app.js'].mimeType, 'application/javascript');
  assert.equal(responses['/answer.wasm'].mimeType, 'application/wasm');
  assert.equal(responses['/page.css'].mimeType, 'text/css');
  // Nothing else was refused: the only refusal is the eval the page tried on purpose.
  assert.deepEqual(await tab.policyViolations(), ['script-src eval']);
});

test('a reload revalidates the files and is answered 304', async () => {
  const tab = await browser.newPage();
  await tab.navigate(`${server.url}/`);
  await tab.evaluate('outcome');
  tab.responses.length = 0;
  await tab.reload();
  await tab.evaluate('outcome');
  const statuses = Object.fromEntries(Object.entries(tab.responsesByPath()).map(([path, r]) => [path, r.status]));
  assert.equal(statuses['/'], 304, JSON.stringify(statuses));
  assert.equal(statuses['/app.js'], 304, JSON.stringify(statuses));
  assert.equal(statuses['/health'], 200, 'the API is not cached');
});

test('a missing file is a JSON 404', async () => {
  const tab = await browser.newPage();
  await tab.navigate(`${server.url}/nothing-here.html`);
  const body = await tab.evaluate('document.body.innerText');
  assert.equal(JSON.parse(body).error.DETAILS, 'NOT_FOUND');
  assert.equal(tab.responsesByPath()['/nothing-here.html'].status, 404);
});
