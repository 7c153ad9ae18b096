// Starts the real cascade-server on a free loopback port, publishing a web root, with a fresh database.

import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, existsSync, openSync, closeSync, readFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const repository = resolve(dirname(fileURLToPath(import.meta.url)), '../..');

// The executable the ctest registration passes, or the one of the default build folder.
export const serverPath = process.env.CASCADE_SERVER || join(repository, 'build/cascade-server');
// The built web game: what scripts/build-web.sh wrote.
export const webRoot = process.env.CASCADE_WEB_ROOT || join(repository, 'build/web');
// Where screenshots and measurements go.
export const outputFolder = process.env.CASCADE_WEB_OUTPUT || join(repository, 'build/web-tests');

export function builtPageExists() {
  return ['index.html', 'cascade.js', 'cascade.wasm'].every((name) => existsSync(join(webRoot, name)));
}

export class Server {
  // Starts `cascade-server --port 0 --web-root ROOT` and waits for its "listening on" line.
  static async start(root, extraArgs = []) {
    const folder = mkdtempSync(join(tmpdir(), 'cascade-web-server-'));
    const db = join(folder, 'server.db');
    const init = spawnSync(serverPath, ['init', '--db', db], { encoding: 'utf8' });
    if (init.status !== 0) throw new Error(`cascade-server init failed: ${init.stderr}`);
    const logFile = join(folder, 'server.log');
    const log = openSync(logFile, 'w');
    const child = spawn(serverPath, ['--port', '0', '--db', db, '--web-root', root, ...extraArgs], {
      stdio: ['ignore', log, log],
    });
    closeSync(log);
    const server = new Server(child, folder, logFile);
    const deadline = Date.now() + 30000;
    for (;;) {
      const match = /listening on http:\/\/127\.0\.0\.1:(\d+)/.exec(server.log());
      if (match) {
        server.port = Number(match[1]);
        server.url = `http://127.0.0.1:${server.port}`;
        return server;
      }
      if (child.exitCode !== null || Date.now() > deadline) {
        const text = server.log();
        await server.stop();
        throw new Error(`cascade-server did not start:\n${text}`);
      }
      await new Promise((done) => setTimeout(done, 20));
    }
  }

  constructor(child, folder, logFile) {
    this.child = child;
    this.folder = folder;
    this.logFile = logFile;
    this.exited = new Promise((done) => child.once('exit', done));
  }

  log() {
    return existsSync(this.logFile) ? readFileSync(this.logFile, 'utf8') : '';
  }

  async stop() {
    if (this.child.exitCode === null) this.child.kill('SIGTERM');
    await this.exited;
    rmSync(this.folder, { recursive: true, force: true });
  }
}
