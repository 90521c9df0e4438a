// The team server's editor: the playground's editor, which also opens a flow
// of the instance (?sys_id=, as the flow page's "Open in editor" links) or
// one of the flows last opened; "Review plan" takes the document to the plan
// page. Its draft lives in this tab only (sessionStorage), since it may hold
// an instance's flow.
import tools from '../../partials/editor-tools.html?raw';
import panes from '../../partials/editor-panes.html?raw';
import { exportFlow, template, validate } from '../api-v1.js';
import { bar, el, onSignedOut, requireSession, setTitle } from '../chrome.js';
import { fileNameFor } from '../download.js';
import { mountEditor } from '../editor.js';
import { handOver } from '../plan-handover.js';
import { recentFlows } from '../recent.js';

function recentPicker() {
  const select = el('select');
  select.id = 'open-recent';
  select.setAttribute('aria-label', 'Open a flow from the instance');
  select.append(new Option('Open from instance…', ''));
  for (const f of recentFlows()) select.append(new Option(f.name || f.sys_id, f.sys_id));
  select.append(new Option('Browse flows…', 'browse'));
  return select;
}

export async function show(root, { mode }) {
  setTitle('Editor');
  const session = await requireSession();
  const picker = recentPicker();
  const header = bar({ mode, session, tools: [picker] });
  header.querySelector('select').insertAdjacentHTML('afterend', tools);
  const reviewPlan = el('button', '', 'Review plan');
  reviewPlan.type = 'button';
  reviewPlan.id = 'review-plan';
  reviewPlan.title = 'See what writing this document to the instance would do';
  header.querySelector('#download').after(reviewPlan);
  root.append(header);
  root.insertAdjacentHTML('beforeend', panes);
  const editor = mountEditor({
    backend: { check: validate, template: (type) => template(type) },
    drafts: window.sessionStorage,
    draftKey: 'tavrine-app-editor-draft',
  });

  async function openFromInstance(sysId) {
    editor.showStatus('busy', 'Opening the flow…');
    try {
      const { text } = await exportFlow(sysId, false);
      const name = recentFlows().find((f) => f.sys_id === sysId)?.name || /^name: (.*)$/m.exec(text)?.[1] || sysId;
      editor.load(text, fileNameFor(name, 'yaml'));
    } catch (err) {
      if (!onSignedOut(err)) editor.showStatus('error', err.message);
    }
  }

  reviewPlan.addEventListener('click', () => {
    if (handOver(editor.getText(), editor.getFileName())) window.location.assign('/plan');
    else editor.showStatus('error', 'The browser keeps no data for this tab: the plan page cannot take the document');
  });

  picker.addEventListener('change', () => {
    const choice = picker.value;
    picker.value = '';
    if (choice === 'browse') window.location.assign('/flows');
    else if (choice && editor.mayReplace()) openFromInstance(choice);
  });

  const sysId = new URLSearchParams(window.location.search).get('sys_id');
  if (sysId && /^[0-9a-f]{32}$/.test(sysId)) openFromInstance(sysId);
  else editor.startFromDraft();
}
