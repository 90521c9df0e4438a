// The language server driven by the protocol's own client library (the npm
// packages vscode-jsonrpc and vscode-languageserver-protocol, which VS Code's
// client is built on), against the built program:
//   node protocol_client_test.mjs --tavrine <program> --modules <node_modules>
import { spawn } from 'node:child_process';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';
import { parseArgs } from 'node:util';
import assert from 'node:assert/strict';
import { assertSameAsValidate, documents, validate } from './documents.mjs';

const { values: args } = parseArgs({ options: { tavrine: { type: 'string' }, modules: { type: 'string' } } });
const require = createRequire(join(resolve(args.modules), 'noop.js'));
const rpc = require('vscode-jsonrpc/node');
const lsp = require('vscode-languageserver-protocol/node');

// A wait for something the server sends; the test fails rather than hangs.
function within(ms, promise, what) {
  return Promise.race([
    promise,
    new Promise((_, reject) => setTimeout(() => reject(new Error(`no ${what} within ${ms} ms`)), ms)),
  ]);
}

class Client {
  constructor(options = []) {
    this.child = spawn(args.tavrine, ['--lsp', ...options], { stdio: ['pipe', 'pipe', 'inherit'] });
    this.exited = new Promise((resolve) => this.child.on('exit', (code) => resolve(code)));
    this.connection = lsp.createProtocolConnection(
      new rpc.StreamMessageReader(this.child.stdout),
      new rpc.StreamMessageWriter(this.child.stdin),
    );
    this.published = new Map();  // uri -> [{version, diagnostics}]
    this.waiters = [];
    this.connection.onNotification(lsp.PublishDiagnosticsNotification.type, (p) => {
      if (!this.published.has(p.uri)) this.published.set(p.uri, []);
      this.published.get(p.uri).push(p);
      this.waiters = this.waiters.filter((w) => !w(p));
    });
    this.connection.listen();
  }

  // The diagnostics of `uri` at `version`, once published.
  diagnostics(uri, version) {
    const have = (this.published.get(uri) ?? []).find((p) => p.version === version);
    if (have) return Promise.resolve(have.diagnostics);
    return within(10000, new Promise((resolve) => {
      this.waiters.push((p) => {
        if (p.uri !== uri || p.version !== version) return false;
        resolve(p.diagnostics);
        return true;
      });
    }), `diagnostics for ${uri} v${version}`);
  }

  async start(initializationOptions = {}) {
    const result = await this.connection.sendRequest(lsp.InitializeRequest.type, {
      processId: process.pid,
      rootUri: null,
      capabilities: { general: { positionEncodings: ['utf-16'] } },
      initializationOptions,
    });
    await this.connection.sendNotification(lsp.InitializedNotification.type, {});
    return result;
  }

  open(uri, text, version = 1) {
    return this.connection.sendNotification(lsp.DidOpenTextDocumentNotification.type, {
      textDocument: { uri, languageId: 'yaml', version, text },
    });
  }

  async stop() {
    await this.connection.sendRequest(lsp.ShutdownRequest.type);
    await this.connection.sendNotification(lsp.ExitNotification.type);
    const code = await within(5000, this.exited, 'exit');
    this.connection.dispose();
    return code;
  }
}

const client = new Client();
const init = await client.start();
assert.equal(init.serverInfo.name, 'tavrine');
assert.equal(init.capabilities.textDocumentSync.change, lsp.TextDocumentSyncKind.Incremental);

// Every document's diagnostics are what --validate reports for its text.
for (const [name, text] of Object.entries(documents)) {
  const uri = `file:///work/${name}.yaml`;
  await client.open(uri, text);
  assertSameAsValidate(await client.diagnostics(uri, 1), validate(args.tavrine, text), name);
}
const invalid = await client.diagnostics('file:///work/invalid.yaml', 1);
const misspelt = invalid.find((d) => d.code === 'TV503' || d.message.includes('lookup_recrd'));
assert.ok(misspelt, JSON.stringify(invalid));
assert.equal(misspelt.range.start.line, 4);
assert.ok(invalid.some((d) => d.severity === lsp.DiagnosticSeverity.Warning && d.message.includes('inptus')));

// The quick fix for the misspelt action.
const actions = await client.connection.sendRequest(lsp.CodeActionRequest.type, {
  textDocument: { uri: 'file:///work/invalid.yaml' },
  range: misspelt.range,
  context: { diagnostics: [misspelt] },
});
assert.equal(actions[0].edit.changes['file:///work/invalid.yaml'][0].newText, 'lookup_record');

// An incremental change: the misspelt action mended, only that text sent.
const uri = 'file:///work/invalid.yaml';
await client.connection.sendNotification(lsp.DidChangeTextDocumentNotification.type, {
  textDocument: { uri, version: 2 },
  contentChanges: [{ range: { start: { line: 4, character: 22 }, end: { line: 4, character: 22 } }, text: 'o' }],
});
const mended = documents.invalid.replace('lookup_recrd', 'lookup_record');
const after = await client.diagnostics(uri, 2);
assertSameAsValidate(after, validate(args.tavrine, mended), 'after the change');
assert.ok(!after.some((d) => d.message.includes('lookup_recrd')));

// The requests about places, on the valid document.
const validUri = 'file:///work/valid.yaml';
const at = (line, character) => ({ textDocument: { uri: validUri }, position: { line, character } });
const lines = documents.valid.split('\n');
const col = (line, text) => lines[line].indexOf(text);

// Completion: the action aliases after "action: ", and the pills in scope after "$".
const actionLine = lines.findIndex((l) => l.includes('action: lookup_record'));
const completion = await client.connection.sendRequest(lsp.CompletionRequest.type,
  at(actionLine, col(actionLine, 'lookup_record')));
const completionLabels = (completion.items ?? completion).map((i) => i.label);
for (const alias of ['lookup_record', 'log', 'send_email']) assert.ok(completionLabels.includes(alias), alias);
const pillLine = lines.findIndex((l) => l.includes('$find_user.record'));
const pills = await client.connection.sendRequest(lsp.CompletionRequest.type,
  at(pillLine, col(pillLine, '$find_user') + 1));
const pillLabels = (pills.items ?? pills).map((i) => i.label);
for (const name of ['trigger', 'input', 'variable', 'find_user']) assert.ok(pillLabels.includes(name), name);

// Hover: the reference's section of a key, and what a pill resolves to.
const hover = await client.connection.sendRequest(lsp.HoverRequest.type, at(1, 2));
assert.match(hover.contents.value, /## 2 Trigger/);
const pillHover = await client.connection.sendRequest(lsp.HoverRequest.type,
  at(pillLine, col(pillLine, '$find_user') + 3));
assert.match(pillHover.contents.value, /the output `record` of the step `find_user`/);

// Definition: from the pill to the step's id.
const idLine = lines.findIndex((l) => l.includes('id: find_user'));
const definition = await client.connection.sendRequest(lsp.DefinitionRequest.type,
  at(pillLine, col(pillLine, '$find_user') + 3));
assert.equal(definition.uri, validUri);
assert.deepEqual(definition.range.start, { line: idLine, character: col(idLine, 'find_user') });

// Rename of the step id: its declaration and every pill naming it.
const edit = await client.connection.sendRequest(lsp.RenameRequest.type,
  { ...at(idLine, col(idLine, 'find_user') + 1), newName: 'caller' });
const changes = edit.changes[validUri];
assert.equal(changes.length, 2);
assert.ok(changes.every((c) => c.newText === 'caller'));
await assert.rejects(client.connection.sendRequest(lsp.RenameRequest.type,
  { ...at(idLine, col(idLine, 'find_user')), newName: 'Not A Name' }), (e) => e.code === -32803);

// A place outside the document is refused as such.
await assert.rejects(client.connection.sendRequest(lsp.HoverRequest.type, at(500, 0)), (e) => e.code === -32602);

// The outline.
const symbols = await client.connection.sendRequest(lsp.DocumentSymbolRequest.type, { textDocument: { uri: validUri } });
assert.deepEqual(symbols.map((s) => s.name), ['Trigger: record_created', 'reason', 'counter', 'Look Up Record', 'Log']);

// A request the server does not know is refused, and the session goes on.
await assert.rejects(client.connection.sendRequest('tavrine/noSuchMethod', {}), (e) => e.code === -32601);

assert.equal(await client.stop(), 0);

// With "strict", unknown keys are errors, as with --validate --strict.
const strict = new Client();
await strict.start({ strict: true });
await strict.open('file:///work/strict.yaml', documents.invalid);
assertSameAsValidate(await strict.diagnostics('file:///work/strict.yaml', 1),
  validate(args.tavrine, documents.invalid, true), 'strict');
assert.equal(await strict.stop(), 0);

// A client that goes away without a word: the server ends by itself.
const gone = new Client();
await gone.start();
gone.child.stdin.end();
assert.equal(await within(5000, gone.exited, 'exit after the input closed'), 1);
gone.connection.dispose();

console.log('protocol client: ok');
