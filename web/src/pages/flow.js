// One flow of the instance: its diagram (the editor's, drawn from the flow's
// definition), the text report, the tree, the YAML view and the model's
// JSON, each fetched when its tab is first opened; "Export" downloads the
// definition, clean or with identities; "Open in editor" edits it.
import { exportFlow, flowModel, flowView, validate } from '../api-v1.js';
import { bar, el, link, onSignedOut, requireSession, setTitle } from '../chrome.js';
import { drawDiagram } from '../diagram.js';
import { downloadText, fileNameFor } from '../download.js';
import { recentFlows, rememberFlow } from '../recent.js';
import { showText } from '../text-view.js';

// Each tab: how its content is fetched and shown into a panel.
const TABS = [
  { id: 'diagram', label: 'Diagram', draw: drawFlowDiagram },
  { id: 'text', label: 'Text', draw: (p, id) => drawView(p, id, 'text') },
  { id: 'tree', label: 'Tree', draw: (p, id) => drawView(p, id, 'tree') },
  { id: 'yaml', label: 'YAML', draw: (p, id) => drawView(p, id, 'yaml') },
  { id: 'json', label: 'JSON', draw: async (p, _id, model) => showText(p, (await model).text) },
];

// The diagram is the editor's: the flow's clean definition, checked, gives
// the outline the editor draws.
async function drawFlowDiagram(panel, sysId, _model, named) {
  const { text } = await exportFlow(sysId, false);
  const check = await validate(text);
  if (!check.outline) throw new Error('The flow\'s definition does not read, so it has no diagram');
  if (check.outline.name) named(check.outline.name);
  const diagram = el('div', 'diagram');
  diagram.id = 'diagram';
  drawDiagram(diagram, check.outline);
  panel.replaceChildren(diagram);
}

async function drawView(panel, sysId, view) {
  const text = await flowView(sysId, view);
  showText(panel, text, view === 'yaml' ? 'yaml' : 'plain');
}

function summary(model) {
  const dl = el('dl', 'flow-facts');
  const facts = [
    ['Type', model.type], ['Status', model.status], ['Active', model.active ? 'yes' : 'no'],
    ['Scope', model.scope], ['Updated', [model.updated_on, model.updated_by].filter(Boolean).join(' by ')],
  ];
  for (const [k, v] of facts) {
    if (v === undefined || v === '') continue;
    dl.append(el('dt', '', k), el('dd', '', String(v)));
  }
  return dl;
}

// name(): the flow's name as the page knows it, for the file's name.
function exportControls(sysId, name, report) {
  const box = el('div', 'export');
  const kind = el('select');
  kind.id = 'export-kind';
  kind.setAttribute('aria-label', 'Export kind');
  kind.append(new Option('Clean', 'clean'), new Option('With identities', 'identities'));
  const button = el('button', '', 'Export');
  button.id = 'export';
  button.type = 'button';
  button.title = 'Download the flow as a flow definition';
  button.addEventListener('click', async () => {
    button.disabled = true;
    try {
      const withIdentities = kind.value === 'identities';
      const { text, warnings } = await exportFlow(sysId, withIdentities);
      downloadText(text, fileNameFor(name() + (withIdentities ? '-with-identities' : ''), 'yaml'));
      report(warnings ? `Exported. ${warnings}` : '');
    } catch (err) {
      if (!onSignedOut(err)) report(err.message);
    } finally {
      button.disabled = false;
    }
  });
  const edit = link(`/editor?sys_id=${sysId}`, 'Open in editor', 'button');
  edit.id = 'open-in-editor';
  box.append(kind, button, edit);
  return box;
}

export async function show(root, { mode, params: [sysId] }) {
  setTitle('Flow');
  const session = await requireSession();
  root.append(bar({ mode, session }));
  const main = el('main', 'flow-page');
  const head = el('div', 'flow-title');
  const h1 = el('h1', '', recentFlows().find((f) => f.sys_id === sysId)?.name || sysId);
  h1.id = 'flow-name';
  const note = el('p', 'note');
  note.id = 'flow-note';
  note.setAttribute('role', 'status');
  head.append(h1, exportControls(sysId, () => h1.textContent, (text) => { note.textContent = text; }));
  const facts = el('div', 'facts');
  const tabs = el('div', 'tabs');
  tabs.setAttribute('role', 'tablist');
  const panels = el('div', 'tab-panels');
  main.append(head, note, facts, tabs, panels);
  root.append(main);

  // The flow is named, and kept among the recent ones, by whichever of the
  // model and the diagram comes first.
  let named = false;
  function name(text) {
    if (named || !text) return;
    named = true;
    h1.textContent = text;
    setTitle(text);
    rememberFlow(sysId, text);
  }

  // The model (the header and the JSON tab) and the first tab are fetched
  // side by side: a large flow takes a while to gather on the instance.
  const model = flowModel(sysId);
  model.then(({ model: m }) => {
    name(m.name || sysId);
    facts.replaceWith(summary(m));
  }, (err) => {
    if (!onSignedOut(err)) note.textContent = err.message;
  });

  // A tab's content is fetched and drawn the first time it is opened.
  const drawn = new Map();
  function open(tab) {
    for (const b of tabs.children) b.setAttribute('aria-selected', String(b.dataset.tab === tab.id));
    for (const p of panels.children) p.hidden = p.dataset.tab !== tab.id;
    if (drawn.has(tab.id)) return;
    const panel = panels.querySelector(`[data-tab="${tab.id}"]`);
    panel.replaceChildren(el('p', 'note', 'Loading…'));
    const drawing = Promise.resolve().then(() => tab.draw(panel, sysId, model, name)).catch((err) => {
      drawn.delete(tab.id);
      if (onSignedOut(err)) return;
      panel.replaceChildren(el('p', 'error', err.message));
    });
    drawn.set(tab.id, drawing);
  }
  for (const tab of TABS) {
    const button = el('button', 'tab', tab.label);
    button.type = 'button';
    button.dataset.tab = tab.id;
    button.id = `tab-${tab.id}`;
    button.setAttribute('role', 'tab');
    button.addEventListener('click', () => open(tab));
    tabs.append(button);
    const panel = el('section', 'tab-panel');
    panel.dataset.tab = tab.id;
    panel.setAttribute('role', 'tabpanel');
    panels.append(panel);
  }
  open(TABS[0]);
}
