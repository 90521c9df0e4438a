// What the browser tests of the team server's pages share: processes that
// print their address, headless Chromium (Debian's, driven by playwright-core
// from web/node_modules), and a count of checks that ends in the line ctest
// and CI read ("N passed, N failed").
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';

export function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i >= 0 && i + 1 < process.argv.length) return process.argv[i + 1];
  if (fallback !== undefined) return fallback;
  throw new Error(`missing --${name}`);
}

let passed = 0;
export function check(condition, what) {
  if (!condition) throw new Error(`FAILED: ${what}`);
  passed++;
  console.log(`ok - ${what}`);
}

// Runs main; prints the closing count and sets the exit code.
export function run(main) {
  main().then(() => console.log(`${passed} passed, 0 failed`), (e) => {
    console.error(e.stack || String(e));
    console.log(`${passed} passed, 1 failed`);
    process.exit(1);
  });
}

// Starts a program and resolves once its standard output matches `ready`,
// with the match. stop() ends it and waits.
export function startProcess(command, args, ready, options = {}) {
  const proc = spawn(command, args, { stdio: ['ignore', 'pipe', 'pipe'], ...options });
  let out = '';
  let err = '';
  const exited = new Promise((resolve) => proc.on('exit', (code, signal) => resolve({ code, signal })));
  const started = new Promise((resolve, reject) => {
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(ready);
      if (m) resolve(m);
    });
    proc.stderr.on('data', (d) => { err += d; });
    exited.then(({ code }) => reject(new Error(`${path.basename(command)} ended early (${code}): ${err}`)));
  });
  return {
    started,
    stderr: () => err,
    async stop(signal = 'SIGINT') {
      if (proc.exitCode === null && proc.signalCode === null) proc.kill(signal);
      return exited;
    },
  };
}

// A headless Chromium with a fresh profile; close() removes the profile.
export async function launchBrowser(webDir) {
  const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';
  statSync(chromiumPath);  // a clear error when the browser is not installed
  const require = createRequire(path.resolve(webDir, 'package.json'));
  const { chromium } = require('playwright-core');
  const profile = mkdtempSync(path.join(tmpdir(), 'tavrine-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    acceptDownloads: true,
    executablePath: chromiumPath,
    headless: true,
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    viewport: { width: 1400, height: 900 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// A page that records script errors and what the page's policy refused.
export async function watchedPage(context) {
  const page = context.pages()[0] || await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && /Content Security Policy|Refused to/.test(m.text())) problems.push(m.text());
  });
  page.setDefaultTimeout(60_000);
  return { page, problems };
}
