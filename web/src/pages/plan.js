// The plan page: the editor, and what writing its document to the instance
// would do. "Review plan" asks the server for the plan (POST /api/v1/plan:
// a new flow, or the difference from the flow the definition was exported
// from) and shows it as the command prints it; "Apply" writes exactly that
// plan (POST /api/v1/apply with its digest, once) and shows what was done.
// A change to the document after a review holds Apply back until the
// document is reviewed again. The editor's "Review plan" hands its document
// over (plan-handover.js), which is reviewed on arrival.
import tools from '../../partials/editor-tools.html?raw';
import panes from '../../partials/editor-panes.html?raw';
import { applyPlan, reviewPlan, template, validate } from '../api-v1.js';
import { bar, el, link, onSignedOut, requireSession, setTitle } from '../chrome.js';
import { mountEditor } from '../editor.js';
import { takeHandover } from '../plan-handover.js';
import { showText } from '../text-view.js';

const DRAFT_KEY = 'tavrine-plan-draft';

function button(id, text, title) {
  const b = el('button', '', text);
  b.type = 'button';
  b.id = id;
  b.title = title;
  return b;
}

function list(id, className, items) {
  const ul = el('ul', className);
  if (id) ul.id = id;
  for (const item of items) ul.append(el('li', '', item));
  return ul;
}

// A link to the instance's Flow Designer, for http(s) addresses only.
function designerLink(url, text) {
  if (typeof url !== 'string' || !/^https?:\/\//i.test(url)) return el('span', '', url || '');
  const a = link(url, text);
  a.id = 'designer-link';
  a.target = '_blank';
  a.rel = 'noopener noreferrer';
  return a;
}

function planHeadline(plan) {
  const verb = plan.kind === 'update' ? 'Update' : 'Create';
  const what = plan.kind === 'update' && plan.sys_id ? `${plan.name} (${plan.sys_id})` : plan.name;
  if (!plan.digest) return `${verb} ${what}: nothing to apply.`;
  return `${verb} ${what}.`;
}

// What an applied plan did, as the command says it.
function appliedReport(result) {
  const box = el('div', 'applied');
  if (result.kind === 'update') {
    box.append(el('p', 'done', `Updated ${result.name}: ${result.added} added, ${result.changed} changed, ${result.removed} removed.`));
    const publish = el('p', '', 'The change is not published: review and publish it in Flow Designer: ');
    publish.append(designerLink(result.url, result.url));
    box.append(publish);
    if (result.backup) box.append(el('p', 'note', `Backup of the flow as it was: ${result.backup}`));
  } else {
    box.append(el('p', 'done', `Created ${result.name}`));
    box.append(el('p', 'note', `${result.sys_id}, ${result.records} records, draft and inactive.`));
  }
  const links = el('p', 'links');
  const page = link(`/flows/${encodeURIComponent(result.sys_id)}`, 'Open its flow page', 'button');
  page.id = 'flow-link';
  links.append(page, designerLink(result.url, 'Open it in Flow Designer'));
  box.append(links);
  return box;
}

// A refused review or a failed write: the server's message and its details.
function failureReport(err) {
  const box = el('div', 'failure');
  box.append(el('p', 'error', err.message));
  const d = err.details || {};
  const problems = d.validation?.problems || [];
  if (problems.length) {
    box.append(list('plan-problems', 'plan-problems', problems.map((p) => (p.line ? `Line ${p.line}${p.column ? ':' + p.column : ''}: ` : '') + p.message)));
  }
  const left = Array.isArray(d.left_behind) ? d.left_behind : [];
  if (left.length) {
    box.append(el('p', '', 'These records could not be taken back and are left on the instance:'));
    box.append(list('left-behind', 'left-behind', left.map((r) => `${r.method} ${r.table} ${r.sys_id}`)));
  }
  if (d.backup) box.append(el('p', 'note', `Backup of the flow as it was: ${d.backup}`));
  return box;
}

export async function show(root, { mode }) {
  setTitle('Plan');
  const session = await requireSession();
  root.append(bar({ mode, session, tools }));
  root.insertAdjacentHTML('beforeend', panes);

  const review = button('review', 'Review plan', 'Ask the instance what writing this document would do');
  const apply = button('apply', 'Apply', 'Write the reviewed plan to the instance');
  apply.disabled = true;
  const summary = el('span', 'plan-summary');
  summary.id = 'plan-summary';
  summary.setAttribute('role', 'status');
  const outcome = el('div', 'plan-outcome');
  outcome.id = 'plan-outcome';
  const notes = el('ul', 'plan-notes');
  notes.id = 'plan-notes';
  const textView = el('div', 'plan-text');
  textView.id = 'plan-text';
  const pane = el('section', 'plan-pane');
  const actions = el('div', 'plan-actions');
  actions.append(review, apply, summary);
  pane.append(el('h2', '', 'Plan'), actions, outcome, notes, textView);
  document.querySelector('.panes .right').prepend(pane);

  // The plan on show: the text it was made from and its digest ('' once
  // applied or when there is nothing to apply).
  let reviewed = null;
  let busy = false;

  const editor = mountEditor({
    backend: { check: validate, template: (type) => template(type) },
    drafts: window.sessionStorage,
    draftKey: DRAFT_KEY,
    onChange: () => {
      if (reviewed && !busy && editor.getText() !== reviewed.text) {
        summary.textContent = 'The document has changed: review the plan again.';
        textView.classList.add('stale');
      }
      updateButtons();
    },
  });

  function updateButtons() {
    review.disabled = busy;
    apply.disabled = busy || !reviewed?.digest || editor.getText() !== reviewed.text;
  }

  function showPlanText(text) {
    textView.classList.remove('stale');
    if (text) showText(textView, text);
    else textView.replaceChildren();
  }

  async function runReview() {
    const text = editor.getText();
    try { window.sessionStorage.setItem(DRAFT_KEY, text); } catch { /* storage full or off */ }
    busy = true;
    reviewed = null;
    updateButtons();
    summary.textContent = 'Reviewing…';
    outcome.replaceChildren();
    notes.replaceChildren();
    try {
      const plan = await reviewPlan(text);
      reviewed = { text, digest: plan.digest || '' };
      summary.textContent = planHeadline(plan);
      notes.replaceChildren(...(plan.notes || []).map((n) => el('li', '', n)));
      showPlanText(plan.text || '');
    } catch (err) {
      if (onSignedOut(err)) return;
      summary.textContent = 'Not planned.';
      outcome.replaceChildren(failureReport(err));
      showPlanText(typeof err.details?.text === 'string' ? err.details.text : '');
    } finally {
      busy = false;
      updateButtons();
      // A change made while the plan was asked for outdates it at once.
      if (reviewed && editor.getText() !== reviewed.text) {
        summary.textContent = 'The document has changed: review the plan again.';
        textView.classList.add('stale');
      }
    }
  }

  async function runApply() {
    if (apply.disabled) return;
    const { digest } = reviewed;
    reviewed.digest = '';  // a plan is applied once
    busy = true;
    updateButtons();
    summary.textContent = 'Applying…';
    outcome.replaceChildren();
    try {
      const result = await applyPlan(digest);
      summary.textContent = 'Applied.';
      outcome.replaceChildren(appliedReport(result));
    } catch (err) {
      if (onSignedOut(err)) return;
      summary.textContent = 'Not applied.';
      outcome.replaceChildren(failureReport(err));
    } finally {
      busy = false;
      updateButtons();
    }
  }

  review.addEventListener('click', runReview);
  apply.addEventListener('click', runApply);

  const handed = takeHandover();
  if (handed) {
    editor.load(handed.text, handed.name);
    runReview();
  } else {
    editor.startFromDraft();
  }
}
