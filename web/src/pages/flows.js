// The flow browser: search by name as you type, filters (type, scope,
// active), paging, and the flows last opened in this browser. The filters
// live in the address, so a reload or the back button shows the same page.
import { listFlows } from '../api-v1.js';
import { bar, el, link, onSignedOut, requireSession, setTitle } from '../chrome.js';
import { recentFlows } from '../recent.js';

const PAGE_SIZE = 20;
const TYPING_PAUSE_MS = 250;

const FILTERS = `
<form id="filters" class="filters" role="search">
  <input id="q" name="q" type="search" placeholder="Search flows by name" aria-label="Search flows by name" autocomplete="off">
  <select id="type" name="type" aria-label="Type">
    <option value="">Flows and subflows</option><option value="flow">Flows</option><option value="subflow">Subflows</option>
  </select>
  <select id="scope" name="scope" aria-label="Scope"><option value="">Any scope</option></select>
  <select id="active" name="active" aria-label="Active">
    <option value="">Active or not</option><option value="true">Active</option><option value="false">Inactive</option>
  </select>
</form>`;

function readState() {
  const q = new URLSearchParams(window.location.search);
  return {
    q: q.get('q') || '',
    type: q.get('type') || '',
    scope: q.get('scope') || '',
    active: q.get('active') || '',
    offset: Math.max(0, Number.parseInt(q.get('offset') || '0', 10) || 0),
    // The page size the server takes (1 to 100); 20 unless the address says.
    limit: Math.min(100, Math.max(1, Number.parseInt(q.get('limit') || '', 10) || PAGE_SIZE)),
  };
}

function writeState(state) {
  const q = new URLSearchParams();
  for (const [k, v] of Object.entries(state)) {
    if (v !== '' && v !== 0 && !(k === 'limit' && v === PAGE_SIZE)) q.set(k, String(v));
  }
  const search = q.toString();
  window.history.replaceState(null, '', search ? `/flows?${search}` : '/flows');
}

function flowRow(f) {
  const tr = el('tr');
  tr.dataset.sysId = f.sys_id;
  const name = el('td', 'name');
  name.append(link(`/flows/${f.sys_id}`, f.name || '(no name)'));
  tr.append(name, el('td', '', f.type), el('td', '', f.status), el('td', '', f.active ? 'yes' : 'no'),
    el('td', '', f.scope), el('td', 'when', f.updated_on), el('td', '', f.updated_by));
  return tr;
}

function recentList() {
  const aside = el('aside', 'recent');
  aside.append(el('h2', '', 'Recently opened'));
  const list = el('ol', 'recent-list');
  list.id = 'recent';
  const flows = recentFlows();
  for (const f of flows) {
    const li = el('li');
    li.append(link(`/flows/${f.sys_id}`, f.name || f.sys_id));
    list.append(li);
  }
  aside.append(flows.length ? list : el('p', 'note', 'Flows you open appear here.'));
  return aside;
}

export async function show(root, { mode }) {
  setTitle('Flows');
  const session = await requireSession();
  root.append(bar({ mode, session }));
  const main = el('main', 'content browser');
  const results = el('section', 'results');
  results.insertAdjacentHTML('beforeend', FILTERS);
  const table = el('table', 'flows');
  table.innerHTML = '<thead><tr><th>Name</th><th>Type</th><th>Status</th><th>Active</th><th>Scope</th>'
    + '<th>Updated</th><th>By</th></tr></thead><tbody id="flow-rows"></tbody>';
  const status = el('p', 'list-status');
  status.id = 'list-status';
  status.setAttribute('role', 'status');
  const pager = el('div', 'pager');
  const prev = el('button', '', '← Previous');
  prev.id = 'prev';
  const next = el('button', '', 'Next →');
  next.id = 'next';
  prev.type = next.type = 'button';
  const pageNote = el('span', 'page-note');
  pager.append(prev, pageNote, next);
  results.append(table, status, pager);
  main.append(results, recentList());
  root.append(main);

  const form = results.querySelector('#filters');
  const rows = table.querySelector('#flow-rows');
  const scopeSelect = form.elements.scope;
  const knownScopes = new Map();  // scope_id → name, from the rows seen

  const state = readState();
  for (const key of ['q', 'type', 'active']) form.elements[key].value = state[key];
  if (state.scope) {
    scopeSelect.append(new Option(state.scope, state.scope));
    scopeSelect.value = state.scope;
  }

  function learnScopes(flows) {
    for (const f of flows) {
      if (!f.scope_id || knownScopes.has(f.scope_id)) continue;
      knownScopes.set(f.scope_id, f.scope);
      const existing = [...scopeSelect.options].find((o) => o.value === f.scope_id);
      if (existing) existing.textContent = f.scope || f.scope_id;
      else scopeSelect.append(new Option(f.scope || f.scope_id, f.scope_id));
    }
  }

  let inFlight = null;
  let sequence = 0;
  async function load() {
    writeState(state);
    if (inFlight) inFlight.abort();
    inFlight = new AbortController();
    const mine = ++sequence;
    main.classList.add('busy');
    status.textContent = 'Loading…';
    try {
      const page = await listFlows(state, inFlight.signal);
      if (mine !== sequence) return;
      learnScopes(page.flows);
      const frag = document.createDocumentFragment();
      for (const f of page.flows) frag.append(flowRow(f));
      rows.replaceChildren(frag);
      const first = page.offset + 1;
      const last = page.offset + page.flows.length;
      status.textContent = page.flows.length ? '' : 'No flows match.';
      pageNote.textContent = page.flows.length ? `${first}–${last}` : '';
      prev.disabled = page.offset === 0;
      next.disabled = !page.more;
    } catch (err) {
      if (err.name === 'AbortError' || mine !== sequence) return;
      if (onSignedOut(err)) return;
      rows.replaceChildren();
      status.textContent = err.message;
    } finally {
      if (mine === sequence) main.classList.remove('busy');
    }
  }

  let timer = 0;
  form.addEventListener('input', (e) => {
    state[e.target.name] = e.target.value;
    state.offset = 0;
    clearTimeout(timer);
    // Typing waits for a pause; a choice in a list loads at once.
    timer = setTimeout(load, e.target.name === 'q' ? TYPING_PAUSE_MS : 0);
  });
  form.addEventListener('submit', (e) => e.preventDefault());
  prev.addEventListener('click', () => { state.offset = Math.max(0, state.offset - state.limit); load(); });
  next.addEventListener('click', () => { state.offset += state.limit; load(); });
  form.elements.q.focus();
  load();
}
