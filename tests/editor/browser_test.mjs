// The editor page in a real browser: headless Chromium, driven by
// playwright-core, against `tavrine --editor :0` on loopback.
//
//   node browser_test.mjs --tavrine build/tavrine --web web --screenshot build/artifacts/editor.png
//
// Loads the page, types a broken definition, checks the problems with their
// lines and fixes, fixes the text by typing, checks the diagram (subflows by
// name) and the icon, draws a 2,000-step flow, and saves two screenshots (the
// problems beside the screenshot's name, with -problems). Exits non-zero on the first failure.
import { mkdirSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { check, launchBrowser, option, run, startProcess, watchedPage } from '../web/harness.mjs';

const tavrine = option('tavrine');
const webDir = option('web');
const screenshot = option('screenshot');

const BROKEN = `name: Broken flow
trigger:
  type: record_created
steps:
  - action: lookup_recrd
    id: find
  - if: Priority is 1
`;

const FIXED = `name: Incident triage
type: flow
trigger:
  type: record_created
  table: incident
stages:
  - label: Intake
    value: intake
    steps: [1, 2]
  - label: Work
    value: work
    steps: [route, 4]
steps:
  - action: lookup_record
    id: find
    name: Find Incident
    inputs:
      table: incident
  - action: log
    inputs:
      message: Found $find.record
  - id: route
    if: Priority is 1
    then:
      - action: send_email
        name: Page the on-call
    else_if:
      - condition: Priority is 2
        then:
          - action: create_task
    else:
      - action: update_record
        name: Note it
  - parallel: Notify
    branches:
      - - for_each: Affected users
          do:
            - action: send_notification
      - - try: Call the hook
          do:
            - action: rest_step
          catch:
            - action: log
              name: Log the failure
  - do_until: Closed
    do:
      - wait: 1 hour
`;

// A subflow called by sys_id, as export writes it, and one called by name.
const SUBFLOW_CALLS = `name: Calls
trigger:
  type: daily
steps:
  - subflow: 3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b
    name: Notify On-Call Team
  - subflow: Close the incident
`;

function bigFlow(n) {
  let text = 'name: Big flow\ntrigger:\n  type: daily\nsteps:\n';
  for (let i = 0; i < n; i++) {
    if (i % 10 === 0) text += `  - if: Check ${i}\n    then:\n      - action: log\n        name: Inside ${i}\n`;
    else text += `  - action: update_record\n    name: Step ${i}\n`;
  }
  return text;
}

async function problems(page) {
  return page.$$eval('#problems li', (items) => items.map((li) => ({
    line: Number(li.dataset.line),
    text: li.textContent,
  })));
}

async function replaceText(page, text) {
  await page.click('#editor .cm-content');
  await page.keyboard.press('Control+A');
  await page.keyboard.insertText(text);  // replaces the selection in one edit
}

async function main() {
  const editor = startProcess(tavrine, ['--editor', ':0', '--no-color'], /(http:\/\/127\.0\.0\.1:\d+\/)\n/);
  const [, url] = await editor.started;
  const browser = await launchBrowser(webDir);
  let end;
  try {
    const { page, problems: pageErrors } = await watchedPage(browser.context);

    await page.goto(url);
    await page.waitForFunction(() => document.querySelector('#status')?.dataset.state === 'valid');
    check((await page.textContent('#status')).startsWith('Valid: flow, 2 steps'), 'the page opens on the flow template, valid');
    check(await page.locator('#diagram .step').count() === 2, 'the template is drawn with its two steps');
    const icon = await page.evaluate(async () => {
      const res = await fetch(document.querySelector('link[rel="icon"]').href);
      return { status: res.status, type: res.headers.get('content-type'), size: (await res.arrayBuffer()).byteLength };
    });
    check(icon.status === 200 && icon.type === 'image/x-icon' && icon.size > 0,
      `the page names its icon, /favicon.ico, which the editor serves (${icon.status}, ${icon.type})`);

    // A broken document: three problems, each at its line, each with its fix.
    await replaceText(page, BROKEN);
    // The answer for this text, not for one typed before it.
    await page.waitForFunction(() => document.querySelectorAll('#problems li').length === 3 &&
      document.querySelector('#problems li').textContent.includes('trigger.table'));
    const found = await problems(page);
    check(found[0].line === 3 && found[0].text.includes('trigger.table is required for trigger type "record_created"')
      && found[0].text.includes('→ Add table to trigger (e.g., table: incident) [§2.1]'), 'the missing table, on line 3, with its fix');
    check(found[1].line === 5 && found[1].text.includes('steps[0]: unknown action "lookup_recrd"; did you mean "lookup_record"?')
      && found[1].text.includes('→ Use a known alias'), 'the misspelt action, on line 5, with its fix');
    check(found[2].line === 7 && found[2].text.includes("steps[1]: 'if' step requires 'then' block")
      && found[2].text.includes("→ Add a 'then' list under the 'if' step [§5.5]"), 'the if without then, on line 7, with its fix');
    check((await page.textContent('#status')) === '3 problems', 'the status counts the problems');
    check(await page.locator('.cm-lint-marker-error').count() >= 1, 'the editor marks the lines in its gutter');
    check(await page.locator('#diagram .step').count() === 2, 'a document with problems is still drawn');
    mkdirSync(path.dirname(screenshot), { recursive: true });
    const problemsShot = screenshot.replace(/\.png$/, '-problems.png');
    await page.screenshot({ path: problemsShot });
    check(readFileSync(problemsShot).length > 10_000, `the screenshot ${problemsShot} is not empty`);

    // Fix the action by typing: the problem's line is where the cursor goes.
    await page.click('#problems li:nth-child(2)');
    await page.keyboard.press('End');
    for (let i = 0; i < 'recrd'.length; i++) await page.keyboard.press('Backspace');
    await page.keyboard.type('record');
    await page.waitForFunction(() => document.querySelectorAll('#problems li').length === 2);
    check(!(await page.textContent('#problems')).includes('unknown action'), 'typing the right alias removes its problem');

    // Text that is not YAML: one syntax problem, the last diagram kept.
    await replaceText(page, 'name: x\nsteps:\n  - action: log\n   bad: [\n');
    await page.waitForFunction(() => document.querySelector('#problems li')?.textContent.includes('YAML syntax'));
    check(await page.locator('#diagram.stale .step').count() === 2, 'unreadable text keeps the last diagram, marked');

    // The fixed flow: valid, drawn with its trigger, stages and nested blocks.
    await replaceText(page, FIXED);
    await page.waitForFunction(() => document.querySelector('#status')?.dataset.state === 'valid');
    check((await page.textContent('#status')) === 'Valid: flow, 14 steps', 'the fixed document is valid');
    check(await page.locator('#problems li').count() === 0, 'no problems are listed');
    check((await page.textContent('#diagram .trigger')).includes('record_created') &&
      (await page.textContent('#diagram .trigger')).includes('[incident]'), 'the trigger is drawn with its table');
    check(await page.locator('#diagram .stage').count() === 2, 'the two stages are drawn as bands');
    check(await page.locator('#diagram .step').count() === 14, 'every step is drawn');
    const labels = await page.$$eval('#diagram .block-label', (ls) => ls.map((l) => l.textContent));
    for (const want of ['If Priority is 1', 'Else If Priority is 2', 'Else', 'Branch 1', 'Branch 2', 'Try', 'Catch', 'Do']) {
      check(labels.some((l) => l.includes(want)), `the block "${want}" is drawn`);
    }
    check(await page.locator('#diagram .blocks.side-by-side > .block').count() === 2, 'parallel branches sit side by side');
    check((await page.textContent('#diagram .kind-action .icon')) === '🔍', 'steps carry the text views\' icons');
    check(await page.locator('#diagram .step .step .step').count() >= 2, 'blocks nest inside blocks');

    await page.screenshot({ path: screenshot });
    const png = readFileSync(screenshot);
    check(png.length > 10_000 && png.subarray(1, 4).toString() === 'PNG', `the screenshot ${screenshot} is a non-empty PNG`);

    // Download gives back the text as it is in the editor.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
    const saved = readFileSync(await download.path(), 'utf8');
    check(saved === FIXED, 'Download saves the document as edited');

    // Subflow calls are shown by name, the sys_id only on hover.
    await replaceText(page, SUBFLOW_CALLS);
    await page.waitForFunction(() => document.querySelector('#status')?.textContent === 'Valid: flow, 2 steps');
    const calls = await page.$$eval('#diagram .kind-subflow', (steps) => steps.map((s) => s.textContent));
    check(calls.length === 2 && calls[0].includes('Notify On-Call Team') && !calls[0].includes('3e4f5a6b')
      && calls[1].includes('Close the incident'), `subflow calls are drawn by name: ${calls.join(' | ')}`);
    check((await page.getAttribute('#diagram .kind-subflow .detail', 'title')).includes('3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b'),
      'a subflow\'s sys_id is kept for its hover');

    // A large flow opened from disk: 2,000 top-level steps, every one drawn.
    // The edited document is replaced only once the user agrees.
    let asked = 0;
    page.on('dialog', (d) => { asked++; d.accept(); });
    await page.setInputFiles('#open', { name: 'big.yaml', mimeType: 'text/yaml', buffer: Buffer.from(bigFlow(2000)) });
    await page.waitForFunction(() => document.querySelector('#status')?.textContent === 'Valid: flow, 2200 steps',
      null, { timeout: 120_000 });
    check(await page.locator('#diagram .step').count() === 2200, 'a 2,000-step flow is drawn whole');
    check((await page.textContent('#file-name')) === 'big.yaml' && asked === 1,
      'the opened file replaces the edited one after asking, and is named in the bar');
    await page.click('#editor .cm-content');
    await page.keyboard.press('Control+End');
    await page.keyboard.type('  - end: e\n');
    await page.waitForFunction(() => document.querySelector('#status')?.textContent === 'Valid: flow, 2201 steps',
      null, { timeout: 120_000 });
    check(true, 'typing in the large flow is checked and drawn again');

    check(pageErrors.length === 0, `no script errors on the page${pageErrors.length ? ': ' + pageErrors.join('; ') : ''}`);
  } finally {
    await browser.close();
    end = await editor.stop();
  }
  check(end.code === 0 && editor.stderr().includes('Editor stopped.'), 'the editor stops cleanly on Ctrl+C');
}

run(main);
