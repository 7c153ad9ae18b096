// A small DevTools-protocol client: starts Debian's headless Chromium with the protocol on a pipe (file
// descriptors 3 and 4, NUL-separated JSON messages), so no port is opened and no third-party package is needed.

import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

export const chromiumPath = process.env.CASCADE_CHROMIUM || '/usr/bin/chromium';

export class Browser {
  // Starts a fresh headless Chromium with its own temporary profile.
  static async launch() {
    const profile = mkdtempSync(join(tmpdir(), 'cascade-chromium-'));
    const args = [
      '--headless',
      '--remote-debugging-pipe',
      `--user-data-dir=${profile}`,
      '--no-first-run',
      '--no-default-browser-check',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--disable-extensions',
      '--mute-audio',
      // WebGL without a GPU: ANGLE on SwiftShader, which Chromium only uses when asked.
      '--use-angle=swiftshader',
      '--enable-unsafe-swiftshader',
      // A page in the background must not be slowed down while a test drives it.
      '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding',
      '--disable-backgrounding-occluded-windows',
      'about:blank',
    ];
    // Chromium's sandbox cannot run as root (CI and containers run as root): there it has to be off. The
    // pages it opens are the project's own, served from loopback.
    if (process.getuid && process.getuid() === 0) args.unshift('--no-sandbox');
    const child = spawn(chromiumPath, args, { stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe'] });
    const browser = new Browser(child, profile);
    await browser.send('Target.setDiscoverTargets', { discover: true });
    return browser;
  }

  constructor(child, profile) {
    this.child = child;
    this.profile = profile;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    this.stderr = '';
    this.exited = new Promise((resolve) => child.once('exit', resolve));
    child.stderr.on('data', (chunk) => {
      this.stderr = (this.stderr + chunk).slice(-20000);
    });
    child.once('exit', (code, signal) => {
      for (const { reject, method } of this.pending.values()) {
        reject(new Error(`Chromium exited (${code ?? signal}) before answering ${method}\n${this.stderr}`));
      }
      this.pending.clear();
    });
    let buffered = Buffer.alloc(0);
    child.stdio[4].on('data', (chunk) => {
      buffered = Buffer.concat([buffered, chunk]);
      for (let end = buffered.indexOf(0); end >= 0; end = buffered.indexOf(0)) {
        const message = JSON.parse(buffered.subarray(0, end).toString('utf8'));
        buffered = buffered.subarray(end + 1);
        this.dispatch(message);
      }
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiting = this.pending.get(message.id);
      if (!waiting) return;
      this.pending.delete(message.id);
      if (message.error) waiting.reject(new Error(`${waiting.method}: ${message.error.message}`));
      else waiting.resolve(message.result);
      return;
    }
    for (const listener of [...this.listeners]) listener(message);
  }

  // One protocol command; `sessionId` addresses a page attached with newPage().
  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((resolve, reject) => {
      this.pending.set(id, { resolve, reject, method });
      this.child.stdio[3].write(JSON.stringify(message) + '\0');
    });
  }

  // Calls listener(message) for every event until the returned function is called.
  listen(listener) {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  async newPage() {
    const { targetId } = await this.send('Target.createTarget', { url: 'about:blank' });
    const { sessionId } = await this.send('Target.attachToTarget', { targetId, flatten: true });
    const page = new Page(this, sessionId, targetId);
    await page.enable();
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send('Browser.close'), new Promise((resolve) => setTimeout(resolve, 3000))]);
    } catch {
      // Already gone.
    }
    const timer = setTimeout(() => this.child.kill('SIGKILL'), 5000);
    await this.exited;
    clearTimeout(timer);
    rmSync(this.profile, { recursive: true, force: true });
  }
}

export class Page {
  constructor(browser, sessionId, targetId) {
    this.browser = browser;
    this.sessionId = sessionId;
    this.targetId = targetId;
    // Console messages, uncaught exceptions and browser log entries (CSP reports among them), in order.
    this.messages = [];
    // Every response: its URL, status, MIME type, headers and, once loaded, the bytes it took on the wire.
    this.responses = [];
    // The status as it came from the server (a revalidated document reports the cached 200 elsewhere).
    this.wireStatus = new Map();
    browser.listen((message) => {
      if (message.sessionId !== this.sessionId) return;
      const { method, params } = message;
      if (method === 'Runtime.consoleAPICalled') {
        const text = params.args.map((arg) => arg.value ?? arg.description ?? '').join(' ');
        this.messages.push({ kind: `console.${params.type}`, text });
      } else if (method === 'Runtime.exceptionThrown') {
        const details = params.exceptionDetails;
        this.messages.push({ kind: 'exception', text: details.exception?.description ?? details.text });
      } else if (method === 'Log.entryAdded') {
        this.messages.push({ kind: `log.${params.entry.source}.${params.entry.level}`, text: params.entry.text });
      } else if (method === 'Network.responseReceived') {
        this.responses.push({ requestId: params.requestId, ...params.response });
      } else if (method === 'Network.responseReceivedExtraInfo') {
        this.wireStatus.set(params.requestId, params.statusCode);
      } else if (method === 'Network.loadingFinished') {
        const response = this.responses.find((r) => r.requestId === params.requestId);
        if (response) response.encodedDataLength = params.encodedDataLength;
      }
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  // The responses so far by path, each with the status the server sent.
  responsesByPath() {
    return Object.fromEntries(
      this.responses.map((r) => [new URL(r.url).pathname, { ...r, status: this.wireStatus.get(r.requestId) ?? r.status }]),
    );
  }

  // Content security policy refusals the page has seen (its securitypolicyviolation events).
  policyViolations() {
    return this.evaluate('globalThis.cascadePolicyViolations ?? []');
  }

  async enable() {
    await Promise.all([
      this.send('Page.enable'),
      this.send('Runtime.enable'),
      this.send('Log.enable'),
      this.send('Network.enable'),
      this.send('Page.addScriptToEvaluateOnNewDocument', {
        source: `globalThis.cascadePolicyViolations = [];
          document.addEventListener('securitypolicyviolation',
            (e) => globalThis.cascadePolicyViolations.push(e.violatedDirective + ' ' + e.blockedURI));`,
      }),
    ]);
  }

  // Resolves with the first event `method` of this page for which `accept(params)` holds.
  waitFor(method, accept = () => true, timeoutMs = 30000) {
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        stop();
        reject(new Error(`no ${method} within ${timeoutMs} ms`));
      }, timeoutMs);
      const stop = this.browser.listen((message) => {
        if (message.sessionId === this.sessionId && message.method === method && accept(message.params)) {
          clearTimeout(timer);
          stop();
          resolve(message.params);
        }
      });
    });
  }

  // The value of a JavaScript expression in the page (a Promise is awaited); throws what the page threw.
  async evaluate(expression, timeoutMs = 60000) {
    const result = await this.send('Runtime.evaluate', {
      expression,
      awaitPromise: true,
      returnByValue: true,
      timeout: timeoutMs,
    });
    if (result.exceptionDetails) {
      const details = result.exceptionDetails;
      throw new Error(`${expression.slice(0, 200)}: ${details.exception?.description ?? details.text}`);
    }
    return result.result.value;
  }

  // Polls `expression` until it is truthy; returns its value.
  async waitUntil(expression, timeoutMs = 30000, what = expression) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const value = await this.evaluate(expression);
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 50));
    }
  }

  async navigate(url) {
    const loaded = this.waitFor('Page.loadEventFired');
    const { errorText } = await this.send('Page.navigate', { url });
    if (errorText) throw new Error(`navigating to ${url}: ${errorText}`);
    await loaded;
  }

  async reload() {
    const loaded = this.waitFor('Page.loadEventFired');
    await this.send('Page.reload', { ignoreCache: false });
    await loaded;
  }

  // A phone's screen: CSS size, device pixel ratio, touch.
  async emulatePhone(width, height, deviceScaleFactor = 3) {
    await this.send('Emulation.setDeviceMetricsOverride', {
      width,
      height,
      deviceScaleFactor,
      mobile: true,
      screenOrientation:
        width < height ? { type: 'portraitPrimary', angle: 0 } : { type: 'landscapePrimary', angle: 90 },
    });
    await this.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
  }

  // A finger on the screen at CSS pixel positions: down at the first point, through the others, up at the
  // last; `between()` is awaited after each of these touch events.
  async touch(points, between) {
    const at = ([x, y]) => ({ x, y, radiusX: 4, radiusY: 4, force: 1, id: 1 });
    await this.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [at(points[0])] });
    await between();
    for (const point of points.slice(1)) {
      await this.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: [at(point)] });
      await between();
    }
    await this.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await between();
  }

  // A PNG of what the page shows, at the screen's pixel ratio times `scale`.
  async screenshot(scale = 1) {
    const params = { format: 'png' };
    if (scale !== 1) {
      const { cssVisualViewport: view } = await this.send('Page.getLayoutMetrics');
      params.clip = { x: 0, y: 0, width: view.clientWidth, height: view.clientHeight, scale };
    }
    const { data } = await this.send('Page.captureScreenshot', params);
    return Buffer.from(data, 'base64');
  }
}
