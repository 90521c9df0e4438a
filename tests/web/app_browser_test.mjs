// The team server's pages in a real browser: headless Chromium against the
// server on loopback, signed in to the fake instance with the sample flows.
//
//   node app_browser_test.mjs --tavrine build/tavrine --fake-instance build/fake_instance
//        --web web --samples samples/instance --golden tests/golden --screenshots build/artifacts/screenshots
//
// App mode: sign in (a wrong password first), search as you type, filter, page,
// open sample flow 1, its diagram (its subflow call by name) and views,
// export it clean and with identities (each equal to the command's golden
// file), open it in the editor, the recently opened list, a flow of 2,000
// steps, the plan page (the editor's document refused, the template planned,
// edited, planned again, applied and its new flow opened, then that flow
// updated), sign out, and sign in again with OAuth2 client credentials, back
// on the page that asked. The editor's and the plan page's bar fit one row at
// 1280 px. Public mode: the landing page, the reference, the templates, the
// playground validating as you type and wrapping long lines, and no app page.
// Dev mode: the pages from the Vite dev server. Every mode serves the pages'
// icon. Screenshots of each page go to --screenshots.
import { mkdirSync, readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { check, launchBrowser, option, run, startProcess, watchedPage } from './harness.mjs';

const tavrine = option('tavrine');
const fakeInstance = option('fake-instance');
const webDir = option('web');
const goldenDir = option('golden');
const samples = option('samples');
const shots = option('screenshots');
const FLOW1 = '5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60';
const URL_LINE = /(http:\/\/127\.0\.0\.1:\d+)\/[ \r\n]/;

// `tavrine --serve` on a free loopback port; resolves with { base, stop }.
async function startServer(extra = [], env = process.env) {
  const server = startProcess(tavrine, ['--serve', '127.0.0.1:0', '--no-color', ...extra], URL_LINE, { env });
  const [, base] = await server.started;
  return { base, stop: () => server.stop() };
}

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer().listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    }).on('error', reject);
  });
}

// A definition of about 2,000 steps, written to the fake instance with
// --create; resolves with its sys_id.
function bigDefinition(n) {
  let text = 'name: Big flow\ntype: flow\ntrigger:\n  type: daily\nsteps:\n';
  for (let i = 0; i < n; i++) {
    if (i % 10 === 0) text += `  - if: Check ${i}\n    then:\n      - action: log\n        name: Inside ${i}\n        inputs:\n          message: Step ${i}\n`;
    else text += `  - action: log\n    name: Step ${i}\n    inputs:\n      message: Step ${i}\n`;
  }
  return text;
}

async function createBigFlow(instance) {
  const dir = mkdtempSync(path.join(tmpdir(), 'tavrine-big-'));
  try {
    const file = path.join(dir, 'big.yaml');
    writeFileSync(file, bigDefinition(1820));  // 1,820 steps and 182 nested: 2,002
    const create = startProcess(tavrine, ['--instance', instance, '--user', 'admin', '--create', file, '--no-color'],
      /\b([0-9a-f]{32})\b/, { env: { ...process.env, SN_PASSWORD: 'admin' } });
    const [, sysId] = await create.started;
    await create.stop('SIGTERM');
    return sysId;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function shot(page, name) {
  const file = path.join(shots, `${name}.png`);
  await page.screenshot({ path: file });
  const png = readFileSync(file);
  check(png.length > 5_000 && png.subarray(1, 4).toString() === 'PNG', `the screenshot ${name}.png is a PNG`);
}

// The icon the page names, as the server answers it.
async function pageIcon(page) {
  return page.evaluate(async () => {
    const res = await fetch(document.querySelector('link[rel="icon"]').href);
    return { status: res.status, type: res.headers.get('content-type') };
  });
}

// The bar's controls stand in one row at the width of a common laptop.
async function barFitsOneRow(page, what) {
  await page.setViewportSize({ width: 1280, height: 800 });
  const rows = await page.$eval('header.bar', (bar) => {
    const tops = [...bar.children].filter((c) => c.offsetParent !== null).map((c) => c.getBoundingClientRect());
    const lowestTop = Math.max(...tops.map((r) => r.top));
    const highestBottom = Math.min(...tops.map((r) => r.bottom));
    return { oneRow: lowestTop < highestBottom, height: Math.round(bar.getBoundingClientRect().height) };
  });
  await page.setViewportSize({ width: 1400, height: 900 });
  check(rows.oneRow, `the ${what} page's bar fits one row at 1280 px (${rows.height} px high)`);
}

const rowNames = (page) => page.$$eval('#flow-rows tr td.name', (tds) => tds.map((td) => td.textContent));

async function appMode(context, instance, bigFlow) {
  // Updates keep their backups in the server's home.
  const serverHome = mkdtempSync(path.join(tmpdir(), 'tavrine-home-'));
  const server = await startServer([], { ...process.env, HOME: serverHome });
  const { base } = server;
  const { page, problems } = await watchedPage(context);
  try {
    // No session: the flow browser sends the user to sign in, and back after.
    const first = await page.goto(`${base}/flows`);
    const policy = first.headers()['content-security-policy'] || '';
    check(/script-src|default-src/.test(policy) && !/script-src[^;]*'unsafe-inline'/.test(policy)
      && !/default-src[^;]*'unsafe-inline'/.test(policy), 'the pages come with a policy that refuses inline script');
    await page.waitForURL(/\/signin\?next=%2Fflows$/);
    check(true, 'without a session the flow browser leads to sign-in');

    await page.fill('#instance', instance);
    await page.fill('#user', 'admin');
    await page.fill('#password', 'wrong');
    await page.click('#signin-button');
    await page.waitForFunction(() => document.querySelector('#signin-error').textContent !== '');
    check(page.url().includes('/signin'), `a wrong password is refused on the page: ${await page.textContent('#signin-error')}`);
    await shot(page, 'app-signin');

    await page.fill('#password', 'admin');
    await page.click('#signin-button');
    await page.waitForURL(/\/flows$/);
    await page.waitForFunction(() => document.querySelectorAll('#flow-rows tr').length >= 3);
    const all = await rowNames(page);
    check(all.includes('Incident Escalation') && all.includes('Big flow'), `the browser lists the instance's flows (${all.length})`);
    check((await page.textContent('.session')).includes('admin @ '), 'the bar names the user and the instance');
    check(!(await page.evaluate(() => document.cookie)).includes('tavrine_session'), 'the session cookie is out of the page\'s reach');

    // Search as you type: one request after the pause, not one per key.
    let listRequests = 0;
    page.on('request', (r) => { if (r.url().includes('/api/v1/flows?')) listRequests++; });
    await page.click('#q');
    await page.keyboard.type('Escal', { delay: 30 });
    await page.waitForFunction(() => document.querySelectorAll('#flow-rows tr').length === 1);
    check((await rowNames(page))[0] === 'Incident Escalation', 'typing "Escal" finds sample flow 1');
    check(listRequests === 1, `typing five letters asks once (${listRequests})`);
    check(page.url().endsWith('/flows?q=Escal'), 'the search is kept in the address');

    await page.fill('#q', '');
    await page.selectOption('#type', 'subflow');
    await page.waitForFunction(() => [...document.querySelectorAll('#flow-rows tr td:nth-child(2)')]
      .every((td) => td.textContent === 'subflow') && document.querySelectorAll('#flow-rows tr').length > 0);
    check(true, 'the type filter shows subflows only');
    await page.selectOption('#type', '');
    await page.selectOption('#active', 'false');
    await page.waitForFunction(() => document.querySelector('#list-status').textContent === 'No flows match.'
      || [...document.querySelectorAll('#flow-rows tr td:nth-child(4)')].every((td) => td.textContent === 'no'));
    check(true, 'the active filter shows inactive flows only');
    await page.selectOption('#active', '');
    await page.waitForFunction(() => document.querySelectorAll('#flow-rows tr').length >= 3);
    await shot(page, 'app-flows');

    // Paging, three to a page (the address sets the page size).
    await page.goto(`${base}/flows?limit=3`);
    await page.waitForFunction(() => document.querySelector('.page-note')?.textContent === '1–3');
    const firstPage = await rowNames(page);
    check(firstPage.length === 3 && await page.isDisabled('#prev') && await page.isEnabled('#next'), 'the first page of two (four flows)');
    await page.click('#next');
    await page.waitForFunction(() => document.querySelector('.page-note')?.textContent === '4–4');
    const secondPage = await rowNames(page);
    check(secondPage.length === 1 && !firstPage.includes(secondPage[0]) && await page.isDisabled('#next'),
      `Next shows the rest (${secondPage[0]}) and is the last page`);
    check(page.url().endsWith('/flows?offset=3&limit=3'), 'the page is kept in the address');
    await page.click('#prev');
    await page.waitForFunction(() => document.querySelector('.page-note')?.textContent === '1–3');
    check(JSON.stringify(await rowNames(page)) === JSON.stringify(firstPage), 'Previous goes back to the first page');

    // Sample flow 1: its diagram first.
    await page.click(`#flow-rows tr[data-sys-id="${FLOW1}"] a`);
    await page.waitForURL(new RegExp(`/flows/${FLOW1}$`));
    await page.waitForSelector('#diagram .step');
    check((await page.textContent('#flow-name')) === 'Incident Escalation', 'the flow page names the flow');
    check((await page.textContent('#diagram .trigger')).includes('Trigger'), 'the diagram draws the trigger');
    const steps = await page.locator('#diagram .step').count();
    check(steps >= 5, `the diagram draws the flow's steps (${steps})`);
    const call = await page.textContent('#diagram .kind-subflow');
    check(call.includes('Notify On-Call Team') && !call.includes('3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b'),
      `the diagram names the called subflow, not its sys_id: ${call}`);
    const icon = await pageIcon(page);
    check(icon.status === 200 && icon.type === 'image/x-icon', `the app's pages have their icon (${icon.status})`);
    await shot(page, 'app-flow-diagram');

    const tabText = async (tab) => {
      await page.click(`#tab-${tab}`);
      await page.waitForSelector(`.tab-panel[data-tab="${tab}"] .cm-content`);
      return page.textContent(`.tab-panel[data-tab="${tab}"] .cm-content`);
    };
    check((await tabText('text')).includes('Incident Escalation'), 'the Text tab shows the report');
    const tree = await tabText('tree');
    check(/[├└]/.test(tree), 'the Tree tab shows the box-drawn tree');
    check((await tabText('yaml')).includes('Incident Escalation'), 'the YAML tab shows the YAML view');
    await page.click('#tab-tree');
    await shot(page, 'app-flow-tree');
    check((await tabText('json')).includes(`"sys_id": "${FLOW1}"`), 'the JSON tab shows the model');
    check(!/\x1b\[/.test(tree), 'the views carry no colour codes');

    // Export: the download is the command's export, byte for byte.
    for (const [kind, golden] of [['clean', 'flow1-export.yaml'], ['identities', 'flow1-export-uuid.yaml']]) {
      await page.selectOption('#export-kind', kind);
      const [download] = await Promise.all([page.waitForEvent('download'), page.click('#export')]);
      const text = readFileSync(await download.path(), 'utf8');
      check(text === readFileSync(path.join(goldenDir, golden), 'utf8'), `Export (${kind}) downloads what --export writes (${golden})`);
      check(download.suggestedFilename().endsWith('.yaml'), `the ${kind} export is named ${download.suggestedFilename()}`);
    }

    // Open in editor: the clean definition, checked and drawn.
    await page.click('#open-in-editor');
    await page.waitForURL(new RegExp(`/editor\\?sys_id=${FLOW1}$`));
    await page.waitForFunction(() => ['valid', 'invalid', 'error'].includes(document.querySelector('#status')?.dataset.state));
    // The export validates, as --validate finds it too.
    check(await page.evaluate(() => document.querySelector('#status').dataset.state) === 'valid',
      'the editor checks the opened definition as --validate does: valid');
    const edited = await page.evaluate(() => window.tavrineEditor.getText());
    check(edited === readFileSync(path.join(goldenDir, 'flow1-export.yaml'), 'utf8'), 'the editor opens the flow\'s definition');
    check(await page.locator('#diagram .step').count() === steps, 'the editor draws the same diagram');
    await barFitsOneRow(page, 'editor');
    await shot(page, 'app-editor');

    // The flows last opened: names and sys_ids only.
    await page.goto(`${base}/flows/${bigFlow}`);
    const started = Date.now();
    await page.waitForFunction(() => document.querySelectorAll('#diagram .step').length >= 2000, null, { timeout: 120_000 });
    check((await page.textContent('#flow-name')) === 'Big flow', 'the flow is named as soon as its diagram is drawn');
    check(true, `a flow of ${await page.locator('#diagram .step').count()} steps is drawn (${Date.now() - started} ms)`);
    await page.click('#tab-yaml');
    await page.waitForSelector('.tab-panel[data-tab="yaml"] .cm-content');
    const drawnLines = await page.locator('.tab-panel[data-tab="yaml"] .cm-line').count();
    check(drawnLines > 10 && drawnLines < 500, `its YAML view draws only the lines in sight (${drawnLines})`);
    const clickAt = Date.now();
    await page.click('#tab-diagram');
    await page.waitForFunction(() => !document.querySelector('.tab-panel[data-tab="diagram"]').hidden);
    check(Date.now() - clickAt < 2_000, `switching back to its diagram answers at once (${Date.now() - clickAt} ms)`);
    await shot(page, 'app-flow-large');

    await page.goto(`${base}/flows`);
    await page.waitForSelector('#recent li');
    const recent = await page.$$eval('#recent li', (lis) => lis.map((li) => li.textContent));
    check(recent[0] === 'Big flow' && recent[1] === 'Incident Escalation', `the recently opened list, newest first: ${recent.join(', ')}`);
    const stored = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    check(!stored.includes('admin') && !stored.includes('127.0.0.1') && !stored.includes('csrf'),
      'the browser stores no credentials, address or token');

    // The plan page: the editor's Review plan carries its document, which
    // is reviewed on arrival; a problem in it refuses it.
    await page.goto(`${base}/editor?sys_id=${FLOW1}`);
    await page.waitForFunction(() => ['valid', 'invalid', 'error'].includes(document.querySelector('#status')?.dataset.state));
    await page.evaluate(() => window.tavrineEditor.setText(
      window.tavrineEditor.getText().replace('\nstatus: published\n', '\nstatus: live\n')));
    await page.waitForFunction(() => document.querySelector('#status')?.dataset.state === 'invalid');
    await page.click('#review-plan');
    await page.waitForURL(/\/plan$/);
    await page.waitForSelector('#plan-outcome .error');
    check((await page.textContent('#plan-problems')).includes("status must be 'draft' or 'published', got \"live\""),
      'the editor\'s document goes to the plan page, which lists why it cannot be planned');
    check(await page.isDisabled('#apply'), 'a refused plan cannot be applied');
    await barFitsOneRow(page, 'plan');

    // The flow template, reviewed: the plan as --create --dry-run prints it.
    const planned = await page.evaluate(async () => (await fetch('/api/v1/templates/flow?name=Planned%20flow')).text());
    await page.click('#editor .cm-content');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(planned);
    await page.click('#review');
    await page.waitForFunction(() => !document.querySelector('#apply').disabled);
    const planText = await page.textContent('#plan-text .cm-content');
    check(/POST sys_hub_flow\b/.test(planText) && !/\x1b\[/.test(planText), 'Review plan shows the writes, without colour codes');
    check((await page.textContent('#plan-summary')).startsWith('Create Planned flow'), 'the plan says it creates the flow');
    await shot(page, 'app-plan');

    // An edit outdates the plan until it is reviewed again.
    await page.click('#editor .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.insertText('\n');
    check(await page.isDisabled('#apply'), 'an edit after the review holds Apply back');
    await page.click('#review');
    await page.waitForFunction(() => !document.querySelector('#apply').disabled);
    check(true, 'reviewed again, the plan can be applied');

    await page.click('#apply');
    await page.waitForSelector('#plan-outcome .done');
    check((await page.textContent('#plan-outcome .done')) === 'Created Planned flow', 'Apply creates the flow and says so');
    check(await page.isDisabled('#apply'), 'an applied plan cannot be applied twice');
    check((await page.getAttribute('#designer-link', 'href')).startsWith(`${instance}/`), 'with a link to Flow Designer on the instance');
    await shot(page, 'app-plan-applied');
    await page.click('#flow-link');
    await page.waitForURL(/\/flows\/[0-9a-f]{32}$/);
    await page.waitForFunction(() => document.querySelector('#flow-name')?.textContent === 'Planned flow');
    check(true, 'its link opens the new flow\'s page');

    // The new flow exported with identities and a step's input changed: an update,
    // with its backup in the server's home.
    const createdId = page.url().split('/').pop();
    const exported = await page.evaluate(async (id) => (await fetch(`/api/v1/flows/${id}/export?with_uuid=true`)).text(), createdId);
    check(exported.includes('work_notes: Flow processed this incident') && exported.includes('_metadata:'),
      'the new flow exports with identities');
    await page.goto(`${base}/plan`);
    await page.waitForSelector('#editor .cm-content');
    await page.click('#editor .cm-content');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(exported.replace('work_notes: Flow processed this incident', 'work_notes: Flow reviewed this incident'));
    await page.click('#review');
    await page.waitForFunction(() => !document.querySelector('#apply').disabled);
    check((await page.textContent('#plan-summary')).startsWith(`Update Planned flow (${createdId})`), 'a definition with identities plans an update');
    const difference = await page.textContent('#plan-text .cm-content');
    check(difference.includes('Flow reviewed this incident'), `the plan shows the difference: ${difference}`);
    await page.click('#apply');
    await page.waitForSelector('#plan-outcome .done');
    check((await page.textContent('#plan-outcome .done')) === 'Updated Planned flow: 0 added, 1 changed, 0 removed.',
      `Apply updates the flow and counts the change: ${await page.textContent('#plan-outcome .done')}`);
    const backupNote = await page.textContent('#plan-outcome');
    check(backupNote.includes(`Backup of the flow as it was: ${serverHome}/.tavrine/backups/${createdId}/`)
      && backupNote.includes('publish it in Flow Designer'), 'it names the backup and says the change is not published');
    await shot(page, 'app-plan-updated');

    // Sign out: the app pages lead to sign-in again.
    await page.click('#sign-out');
    await page.waitForURL(/\/signin$/);
    await page.goto(`${base}/flows/${FLOW1}`);
    await page.waitForURL(/\/signin\?next=/);
    check(true, 'after signing out a flow page leads to sign-in');

    // OAuth2 client credentials, and back to the page that asked.
    await page.check('input[name="auth"][value="oauth2"]');
    check(await page.isHidden('#password') && await page.isVisible('#client-secret'), 'OAuth2 asks for the client id and secret');
    await page.fill('#instance', instance);
    await page.fill('#client-id', 'tavrine-client');
    await page.fill('#client-secret', 'tavrine-secret');
    await page.click('#signin-button');
    await page.waitForURL(new RegExp(`/flows/${FLOW1}$`));
    await page.waitForFunction(() => document.querySelector('#flow-name')?.textContent === 'Incident Escalation');
    check((await page.textContent('.session')).includes('tavrine-client @ '), 'signed in with client credentials, back on the flow');

    // A session that ends while a page is open: its next request leads to sign-in.
    await page.context().clearCookies();
    await page.click('#tab-text');
    await page.waitForURL(new RegExp(`/signin\\?next=%2Fflows%2F${FLOW1}$`));
    check(true, 'a session gone while the flow page is open leads to sign-in, and back');

    check(problems.length === 0, `no script errors or refusals on the pages${problems.length ? ': ' + problems.join('; ') : ''}`);
  } finally {
    await server.stop();
    rmSync(serverHome, { recursive: true, force: true });
  }
}

async function publicMode(context) {
  const server = await startServer(['--public']);
  const { base } = server;
  const { page, problems } = await watchedPage(context);
  try {
    await page.goto(`${base}/`);
    await page.waitForSelector('.cards');
    const links = await page.$$eval('a', (as) => as.map((a) => new URL(a.href).pathname));
    check(links.length > 0 && links.every((l) => ['/', '/reference', '/playground', '/templates'].includes(l)),
      `the landing page links to the public pages only (${[...new Set(links)].join(' ')})`);
    await shot(page, 'public-landing');

    for (const app of ['/signin', '/flows', `/flows/${FLOW1}`, '/editor', '/plan']) {
      const res = await page.goto(`${base}${app}`);
      check(res.status() === 404, `${app} answers 404 in public mode`);
    }
    const api = await page.evaluate(async () => (await fetch('/api/v1/flows')).status);
    check(api === 404, 'the flow list answers 404 in public mode');

    await page.goto(`${base}/reference`);
    await page.waitForSelector('#s5\\.5');
    check((await page.textContent('h1')).includes('language reference'), 'the reference is rendered');
    check(await page.locator('a[href="#s5.5"]').count() > 0, 'its [§5.5] references link to their sections');
    await shot(page, 'public-reference');

    await page.goto(`${base}/templates`);
    await page.waitForFunction(() => document.querySelectorAll('.template .cm-content').length === 2);
    check((await page.textContent('.template[data-type="subflow"] .cm-content')).includes('subflow'), 'the templates are shown');

    // The playground checks as you type through /api/v1/validate.
    await page.goto(`${base}/playground`);
    await page.waitForFunction(() => document.querySelector('#status')?.dataset.state === 'valid');
    check((await page.textContent('#status')).startsWith('Valid: flow, 2 steps'), 'the playground opens on the flow template, valid');
    let validations = 0;
    page.on('request', (r) => { if (r.url().endsWith('/api/v1/validate')) validations++; });
    await page.click('#editor .cm-content');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText('name: Broken\ntrigger:\n  type: record_created\nsteps:\n  - action: lookup_recrd\n');
    await page.waitForFunction(() => document.querySelectorAll('#problems li').length === 2);
    const found = await page.$$eval('#problems li', (lis) => lis.map((li) => [Number(li.dataset.line), li.textContent]));
    check(found[0][0] === 3 && found[0][1].includes('trigger.table is required'), 'the missing table, on line 3');
    check(found[1][0] === 5 && found[1][1].includes('did you mean "lookup_record"?'), 'the misspelt action, on line 5');
    check(validations >= 1, 'the playground checks through /api/v1/validate');
    const icon = await pageIcon(page);
    check(icon.status === 200 && icon.type === 'image/x-icon', `the public site has its icon (${icon.status})`);
    await shot(page, 'public-playground');

    // A long line wraps: nothing of it is out of sight to the right.
    await page.keyboard.insertText(`  - action: log\n    inputs:\n      message: ${'a long message '.repeat(40)}\n`);
    const overflow = await page.$eval('#editor .cm-scroller', (s) => s.scrollWidth - s.clientWidth);
    check(overflow <= 0, `the playground wraps long lines (${overflow} px out of sight)`);

    // Past the public site's rate, the playground waits as told and checks
    // again. The server's limit is shown first; the page's answer to it is
    // then tested on one refusal made here, since the limit's refill would
    // make the moment of a real one a matter of timing.
    const answers = await page.evaluate(() => Promise.all(Array.from({ length: 40 },
      () => fetch('/api/v1/validate', { method: 'POST', body: 'name: x\n' }).then((r) => r.status))));
    check(answers.includes(429), 'the public site limits the checks of one visitor');
    let refused = 0;
    await page.route('**/api/v1/validate', (route) => {
      if (refused++ > 0) return route.continue();
      return route.fulfill({ status: 429, headers: { 'Retry-After': '2' }, contentType: 'application/json',
        body: '{"error": "too many checks; try again in 2 s"}' });
    });
    await page.keyboard.insertText('  - end: e\n');
    await page.waitForFunction(() => document.querySelector('#status').textContent === 'Too many checks: checking again in 2 s');
    check(true, 'a refused check is reported with its wait');
    await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'invalid', null, { timeout: 30_000 });
    check(refused >= 2, 'and the text is checked again once the wait is over');

    check(problems.length === 0, `no script errors or refusals on the pages${problems.length ? ': ' + problems.join('; ') : ''}`);
  } finally {
    await server.stop();
  }
}

// --dev: the pages come from the Vite dev server, with hot reload's
// WebSocket reaching Vite past the server's policy.
async function devMode(context) {
  const port = await freePort();
  const viteUrl = `http://127.0.0.1:${port}`;
  const vite = startProcess(process.execPath, [path.join(webDir, 'node_modules/vite/bin/vite.js')], /Local:\s+http/,
    { cwd: webDir, env: { ...process.env, TAVRINE_VITE_PORT: String(port), NO_COLOR: '1' } });
  await vite.started;
  const server = await startServer(['--public', '--dev'], { ...process.env, TAVRINE_SERVE_VITE: viteUrl });
  const { page, problems } = await watchedPage(context);
  try {
    const connected = page.waitForEvent('console', (m) => m.text().includes('[vite] connected'));
    await page.goto(`${server.base}/playground`);
    await page.waitForFunction(() => document.querySelector('#status')?.dataset.state === 'valid');
    check(await page.locator('script[src="/@vite/client"]').count() === 1, '--dev serves the page from the Vite dev server');
    await connected;
    check(true, 'its hot reload connects to Vite');
    // Asked apart from the page, which Vite may reload once it has prepared its modules.
    const icon = await page.request.get(`${server.base}/favicon.ico`);
    check(icon.status() === 200 && icon.headers()['content-type'] === 'image/x-icon', 'the icon comes from the Vite dev server');
    check(problems.length === 0, `no script errors or refusals under --dev${problems.length ? ': ' + problems.join('; ') : ''}`);
  } finally {
    await server.stop();
    await vite.stop('SIGTERM');
  }
}

run(async () => {
  mkdirSync(shots, { recursive: true });
  const fake = startProcess(fakeInstance, ['--data', samples], /^(\d+)\r?\n/);
  const [, port] = await fake.started;
  const instance = `http://127.0.0.1:${port}`;
  const browser = await launchBrowser(webDir);
  try {
    const bigFlow = await createBigFlow(instance);
    check(/^[0-9a-f]{32}$/.test(bigFlow), 'a flow of 2,000 steps is created on the fake instance');
    await appMode(browser.context, instance, bigFlow);
    await publicMode(browser.context);
    await devMode(browser.context);
  } finally {
    await browser.close();
    await fake.stop();
  }
});
