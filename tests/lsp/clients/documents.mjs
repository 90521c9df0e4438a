// The definitions the client tests open, and the check that the server's
// diagnostics for one are what `tavrine --validate --output json` reports for
// the same text.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import assert from 'node:assert/strict';

export const documents = {
  // Problems of several kinds: a missing table, a misspelt action, an
  // unknown key (a warning), a reference to a later step, an if without then.
  invalid: [
    'name: Escalate',
    'trigger:',
    '  type: record_updated',
    'steps:',
    '  - action: lookup_recrd',
    '    id: find',
    '    inptus: {}',
    '  - action: log',
    '    inputs:',
    '      message: "$later.record for $find.record"',
    '  - if: priority=1',
    '  - action: log',
    '    id: later',
    '',
  ].join('\n'),
  // A valid flow whose pills name its steps, inputs and variables.
  valid: [
    'name: Notify on priority',
    'trigger:',
    '  type: record_created',
    '  table: incident',
    'inputs:',
    '  - name: reason',
    '    type: string',
    'variables:',
    '  - name: counter',
    '    type: integer',
    'steps:',
    '  - action: lookup_record',
    '    id: find_user',
    '    inputs:',
    '      table: sys_user',
    '      conditions: "sys_id=$trigger.current.caller_id"',
    '  - action: log',
    '    inputs:',
    '      message: "$find_user.record $input.reason $variable.counter"',
    '',
  ].join('\n'),
  // Not YAML at all.
  unreadable: 'name: x\nsteps:\n  - action: a\n   bad: [\n',
};

// What --validate reports for `text`, as JSON.
export function validate(tavrine, text, strict = false) {
  const dir = mkdtempSync(join(tmpdir(), 'tavrine-lsp-'));
  try {
    const file = join(dir, 'flow.yaml');
    writeFileSync(file, text);
    const args = ['--validate', file, '--output', 'json'];
    if (strict) args.push('--strict');
    let out;
    try {
      out = execFileSync(tavrine, args, { encoding: 'utf8' });
    } catch (e) {
      out = e.stdout;  // exit code 1 for an invalid document
    }
    return JSON.parse(out);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Holds the diagnostics (protocol objects) to the validate command's report:
// its errors in order with their codes and suggestions, then its warnings.
export function assertSameAsValidate(diagnostics, report, label) {
  const errors = report.errors ?? [];
  const warnings = report.warnings ?? [];
  assert.equal(diagnostics.length, errors.length + warnings.length, `${label}: ${JSON.stringify(diagnostics)}`);
  errors.forEach((e, i) => {
    const d = diagnostics[i];
    assert.equal(d.severity, 1, label);
    assert.equal(d.code, e.code, label);
    assert.equal(d.message, e.suggestion ? `${e.message}\n${e.suggestion}` : e.message, label);
    assert.equal(d.data?.suggestion ?? '', e.suggestion ?? '', label);
  });
  warnings.forEach((w, i) => {
    const d = diagnostics[errors.length + i];
    assert.equal(d.severity, 2, label);
    assert.equal(d.message.split('\n')[0], w, label);
  });
}
