// The pages' rules that need no browser: which page a path shows in each
// mode, where sign-in may send the user afterwards, the list of flows last
// opened, the editor's document handed to the plan page, and the names of
// downloaded files.
//
//   node --test tests/web/pages_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';

// What the modules read from the build and the browser.
globalThis.__PUBLIC_ONLY__ = false;
function memoryStorage(map) {
  return {
    getItem: (k) => (map.has(k) ? map.get(k) : null),
    setItem: (k, v) => map.set(k, String(v)),
    removeItem: (k) => map.delete(k),
  };
}
const storage = new Map();
const tabStorage = new Map();
globalThis.window = { localStorage: memoryStorage(storage), sessionStorage: memoryStorage(tabStorage) };

const { routeFor } = await import('../../web/src/routes.js');
const { safeNext } = await import('../../web/src/app-paths.js');
const { recentFlows, rememberFlow, RECENT_LIMIT } = await import('../../web/src/recent.js');
const { fileNameFor } = await import('../../web/src/download.js');
const { handOver, takeHandover } = await import('../../web/src/plan-handover.js');

const FLOW = '5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60';

test('each mode shows its own pages and no other', () => {
  const cases = [
    // path, mode, page (null: not found)
    ['/', null, 'local-editor'],
    ['/flows', null, 'local-editor'],
    ['/', 'public', 'landing'],
    ['/reference', 'public', 'reference'],
    ['/playground', 'public', 'playground'],
    ['/templates', 'public', 'templates'],
    ['/signin', 'public', null],
    ['/flows', 'public', null],
    [`/flows/${FLOW}`, 'public', null],
    ['/editor', 'public', null],
    ['/plan', 'public', null],
    ['/', 'app', 'landing'],
    ['/signin', 'app', 'signin'],
    ['/flows', 'app', 'flows'],
    [`/flows/${FLOW}`, 'app', 'flow'],
    ['/flows/not-a-sys-id', 'app', null],
    [`/flows/${FLOW}/text`, 'app', null],
    ['/editor', 'app', 'editor'],
    ['/plan', 'app', 'plan'],
    ['/plan/', 'app', null],
    ['/index.html', 'app', null],
  ];
  for (const [path, mode, page] of cases) {
    assert.equal(routeFor(path, mode)?.name ?? null, page, `${path} in mode ${mode}`);
  }
  assert.deepEqual(routeFor(`/flows/${FLOW}`, 'app').params, [FLOW]);
});

test('sign-in sends the user back to an app page of this site only', () => {
  const cases = [
    [`/flows/${FLOW}`, `/flows/${FLOW}`],
    ['/flows?q=Escal&type=flow', '/flows?q=Escal&type=flow'],
    [`/editor?sys_id=${FLOW}`, `/editor?sys_id=${FLOW}`],
    ['/plan', '/plan'],
    [null, '/flows'],
    ['', '/flows'],
    ['https://elsewhere.example/', '/flows'],
    ['//elsewhere.example/flows', '/flows'],
    ['/\\elsewhere.example', '/flows'],
    ['javascript:alert(1)', '/flows'],
    ['/reference', '/flows'],
    ['flows', '/flows'],
  ];
  for (const [next, want] of cases) assert.equal(safeNext(next), want, `next=${next}`);
});

test('the flows last opened: newest first, each once, at most ten, sys_id and name only', () => {
  storage.clear();
  assert.deepEqual(recentFlows(), []);
  for (let i = 0; i < RECENT_LIMIT + 2; i++) rememberFlow(String(i).padStart(32, '0'), `Flow ${i}`);
  rememberFlow(String(5).padStart(32, '0'), 'Flow 5 renamed');
  const list = recentFlows();
  assert.equal(list.length, RECENT_LIMIT);
  assert.deepEqual(list.slice(0, 3).map((f) => f.name), ['Flow 5 renamed', 'Flow 11', 'Flow 10']);
  assert.equal(list.filter((f) => f.name.startsWith('Flow 5')).length, 1);
  for (const entry of JSON.parse(storage.get('tavrine-recent-flows'))) {
    assert.deepEqual(Object.keys(entry).sort(), ['name', 'sys_id']);
  }
});

test('a damaged list of recent flows reads as empty or keeps its good entries', () => {
  for (const [stored, want] of [
    ['not json', []],
    ['{"sys_id": "x"}', []],
    ['[null, 3, {"sys_id": "a", "name": "A"}, {"name": "no id"}]', [{ sys_id: 'a', name: 'A' }]],
  ]) {
    storage.set('tavrine-recent-flows', stored);
    assert.deepEqual(recentFlows(), want, stored);
  }
});

test('the editor hands its document to the plan page once, in this tab only', () => {
  storage.clear();
  tabStorage.clear();
  assert.equal(takeHandover(), null);
  assert.ok(handOver('name: A\n', 'a.yaml'));
  assert.equal(storage.size, 0, 'nothing in localStorage');
  assert.deepEqual(takeHandover(), { text: 'name: A\n', name: 'a.yaml' });
  assert.equal(takeHandover(), null, 'taken once');
  handOver('', '');
  assert.deepEqual(takeHandover(), { text: '', name: 'flow.yaml' }, 'an empty document is still handed over');
  for (const stored of ['not json', 'null', '{"name": "a.yaml"}', '{"text": 3}']) {
    tabStorage.set('tavrine-plan-handover', stored);
    assert.equal(takeHandover(), null, stored);
    assert.equal(tabStorage.size, 0, `${stored} is removed`);
  }
});

test('a downloaded file is named after the flow, without path parts', () => {
  const cases = [
    ['Incident Escalation', 'Incident_Escalation.yaml'],
    ['../../etc/passwd', 'etc_passwd.yaml'],
    ['Ünïcode / flow: 1', 'Ünïcode_flow_1.yaml'],
    ['.hidden', 'hidden.yaml'],
    ['', 'flow.yaml'],
    ['***', 'flow.yaml'],
  ];
  for (const [name, want] of cases) assert.equal(fileNameFor(name, 'yaml'), want, name);
});

test('no module of the pages imports one that imports it back, loaded later or not', async () => {
  const { readdirSync, readFileSync } = await import('node:fs');
  const { dirname, join, resolve } = await import('node:path');
  const { fileURLToPath } = await import('node:url');
  const root = resolve(dirname(fileURLToPath(import.meta.url)), '../../web/src');
  const modules = readdirSync(root, { recursive: true }).filter((f) => f.endsWith('.js')).map((f) => join(root, f));
  // Each module's imports of our own modules: static ones and import('...').
  const edges = new Map();
  for (const file of modules) {
    const text = readFileSync(file, 'utf8');
    const specs = [...text.matchAll(/(?:\bfrom\s*|\bimport\s*\(\s*|^import\s+)['"](\.[^'"]+)['"]/gm)];
    edges.set(file, specs.map((m) => resolve(dirname(file), m[1])).filter((f) => f.endsWith('.js')));
  }
  const done = new Set();
  const path = [];
  const visit = (file) => {
    const at = path.indexOf(file);
    assert.ok(at < 0, `import circle: ${path.slice(at).concat(file).map((f) => f.slice(root.length + 1)).join(' → ')}`);
    if (done.has(file)) return;
    path.push(file);
    for (const next of edges.get(file) || []) visit(next);
    path.pop();
    done.add(file);
  };
  for (const file of modules) visit(file);
  assert.ok(edges.get(join(root, 'routes.js')).length > 5, 'the router\'s imports were found');
});
