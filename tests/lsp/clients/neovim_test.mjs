// The language server under headless Neovim's built-in client (Debian's
// neovim): a definition opened from disk gets the diagnostics --validate
// reports for it, and a pill leads to the step it names.
//   node neovim_test.mjs --tavrine <program> --nvim <nvim>
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import assert from 'node:assert/strict';
import { documents, validate } from './documents.mjs';

const { values: args } = parseArgs({ options: { tavrine: { type: 'string' }, nvim: { type: 'string' } } });
const script = join(dirname(fileURLToPath(import.meta.url)), 'neovim.lua');

// Opens `text` as a file in Neovim and answers what neovim.lua wrote.
function inNeovim(text, definitionAt) {
  const dir = mkdtempSync(join(tmpdir(), 'tavrine-nvim-'));
  try {
    const file = join(dir, 'flow.yaml');
    const out = join(dir, 'out.json');
    writeFileSync(file, text);
    const env = { ...process.env, TAVRINE: args.tavrine, LSP_FILE: file, LSP_OUT: out, HOME: dir, XDG_STATE_HOME: dir };
    if (definitionAt) {
      env.LSP_LINE = String(definitionAt.line);
      env.LSP_CHARACTER = String(definitionAt.character);
    }
    const run = spawnSync(args.nvim, ['--headless', '--clean', '-n', '-c', `luafile ${script}`], {
      env, encoding: 'utf8', timeout: 60000,
    });
    assert.equal(run.status, 0, `nvim: ${run.stderr}${run.stdout}`);
    return JSON.parse(readFileSync(out, 'utf8'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Neovim keeps diagnostics by place, so both sides are compared sorted; a
// warning is compared by its first line (the report gives it bare).
const got = inNeovim(documents.invalid);
const report = validate(args.tavrine, documents.invalid);
const key = (d) => `${d.severity}|${d.message}|${d.code}`;
const sorted = (list) => list.sort((a, b) => key(a).localeCompare(key(b)));
const want = sorted([
  ...(report.errors ?? []).map((e) => ({
    severity: 1, message: e.suggestion ? `${e.message}\n${e.suggestion}` : e.message, code: e.code,
  })),
  ...(report.warnings ?? []).map((w) => ({ severity: 2, message: w, code: null })),
]);
const have = sorted(got.diagnostics.map((d) => ({
  severity: d.severity,
  message: d.severity === 2 ? d.message.split('\n')[0] : d.message,
  code: d.severity === 2 ? null : d.code,
})));
assert.deepEqual(have, want);
const misspelt = got.diagnostics.find((d) => d.message.includes('lookup_recrd'));
assert.equal(misspelt.line, 4);

// Go to definition from a pill, in a valid document.
const lines = documents.valid.split('\n');
const pillLine = lines.findIndex((l) => l.includes('$find_user.record'));
const idLine = lines.findIndex((l) => l.includes('id: find_user'));
const valid = inNeovim(documents.valid, { line: pillLine, character: lines[pillLine].indexOf('$find_user') + 2 });
const target = Array.isArray(valid.definition) ? valid.definition[0] : valid.definition;
assert.ok(target && target.range, JSON.stringify(valid));
assert.deepEqual(target.range.start, { line: idLine, character: lines[idLine].indexOf('find_user') });

console.log('neovim: ok');
