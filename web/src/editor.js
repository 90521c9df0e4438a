// The flow definition editor: CodeMirror with the checks as you type, the
// problems list and the diagram. Every page that edits a definition (the
// local editor, the team server's editor, the public playground) mounts it on
// the markup of partials/editor-panes.html and partials/editor-tools.html,
// with the backend that checks a text and gives the templates.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter, drawSelection } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap, indentWithTab } from '@codemirror/commands';
import { syntaxHighlighting, defaultHighlightStyle, indentOnInput, bracketMatching } from '@codemirror/language';
import { yaml } from '@codemirror/lang-yaml';
import { lintGutter, setDiagnostics } from '@codemirror/lint';

import { MAX_DOCUMENT_BYTES, MAX_DOCUMENT_SIZE } from './limits.js';
import { drawDiagram } from './diagram.js';
import { downloadText } from './download.js';

// Longer pauses for longer documents, so typing in a large flow stays smooth.
function delayFor(length) {
  if (length > 1_000_000) return 900;
  if (length > 100_000) return 450;
  return 200;
}

// backend:  { check(text, signal) → the check's answer (editor/check.h),
//             template(type) → text }; a check refused for its rate
//             (an error with retryAfter, in seconds) is asked again then.
// drafts:   where the text is kept between visits (a Storage, or null).
// minPause: the least pause in typing before a check, in milliseconds.
// onChange: called on every change of the document (a page that reviewed
// the text learns that its review is out of date).
// Returns the editor's handle: load(text, name), getText(), showStatus().
export function mountEditor({ backend, drafts = null, draftKey = 'tavrine-editor-draft', minPause = 0, onChange = null }) {
  const $ = (id) => document.getElementById(id);
  const statusEl = $('status');
  const problemsEl = $('problems');
  const warningsEl = $('warnings');
  const diagramEl = $('diagram');
  const diagramNote = $('diagram-note');
  const fileNameEl = $('file-name');

  let fileName = 'flow.yaml';
  let changedSinceLoad = false;
  let timer = 0;
  let inFlight = null;
  let sequence = 0;

  const view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: '',
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        history(),
        drawSelection(),
        indentOnInput(),
        bracketMatching(),
        highlightActiveLine(),
        syntaxHighlighting(defaultHighlightStyle, { fallback: true }),
        yaml(),
        lintGutter(),
        EditorState.tabSize.of(2),
        // The editor has half the window: a long value wraps rather than
        // running out of sight.
        EditorView.lineWrapping,
        keymap.of([...defaultKeymap, ...historyKeymap, indentWithTab]),
        EditorView.updateListener.of((u) => {
          if (u.docChanged) {
            changedSinceLoad = true;
            scheduleCheck();
            onChange?.();
          }
        }),
      ],
    }),
  });

  // --- checking as you type -------------------------------------------------

  function scheduleCheck() {
    clearTimeout(timer);
    timer = setTimeout(runCheck, Math.max(minPause, delayFor(view.state.doc.length)));
  }

  async function runCheck() {
    const text = view.state.doc.toString();
    try { drafts?.setItem(draftKey, text); } catch { /* storage full or off */ }
    if (new Blob([text]).size > MAX_DOCUMENT_BYTES) {
      showStatus('error', `Larger than ${MAX_DOCUMENT_SIZE}: not checked`);
      return;
    }
    if (inFlight) inFlight.abort();
    inFlight = new AbortController();
    const mine = ++sequence;
    statusEl.classList.add('busy');
    try {
      const result = await backend.check(text, inFlight.signal);
      if (mine !== sequence) return;
      showResult(result);
    } catch (err) {
      if (err.name === 'AbortError' || mine !== sequence) return;
      if (err.retryAfter) {
        showStatus('busy', `Too many checks: checking again in ${err.retryAfter} s`);
        clearTimeout(timer);
        timer = setTimeout(runCheck, err.retryAfter * 1000);
        return;
      }
      showStatus('error', err.message);
    } finally {
      if (mine === sequence) statusEl.classList.remove('busy');
    }
  }

  function showStatus(kind, text) {
    statusEl.dataset.state = kind;
    statusEl.textContent = text;
  }

  // The document offset of a 1-based line and column, kept inside the document.
  function offsetOf(line, column) {
    const doc = view.state.doc;
    if (!line || line < 1) return 0;
    const l = doc.line(Math.min(line, doc.lines));
    return Math.min(l.from + Math.max(0, (column || 1) - 1), l.to);
  }

  function jumpTo(line, column) {
    const at = offsetOf(line, column);
    view.dispatch({ selection: { anchor: at }, effects: EditorView.scrollIntoView(at, { y: 'center' }) });
    view.focus();
  }

  function problemItem(p) {
    const li = document.createElement('li');
    li.className = 'problem';
    li.dataset.line = String(p.line);
    li.dataset.column = String(p.column);
    const where = document.createElement('span');
    where.className = 'where';
    where.textContent = p.line ? `Line ${p.line}${p.column ? ':' + p.column : ''}` : 'Document';
    const message = document.createElement('span');
    message.className = 'message';
    message.textContent = p.message;
    li.append(where, message);
    if (p.suggestion) {
      const fix = document.createElement('div');
      fix.className = 'suggestion';
      fix.textContent = '→ ' + p.suggestion;
      li.append(fix);
    }
    li.addEventListener('click', () => jumpTo(p.line, p.column));
    return li;
  }

  function showResult(r) {
    const problems = r.problems || [];
    if (problems.length === 0) {
      showStatus('valid', `Valid: ${r.type}, ${r.steps} step${r.steps === 1 ? '' : 's'}`);
    } else {
      showStatus('invalid', `${problems.length} problem${problems.length === 1 ? '' : 's'}`);
    }

    const frag = document.createDocumentFragment();
    for (const p of problems) frag.append(problemItem(p));
    problemsEl.replaceChildren(frag);

    const wfrag = document.createDocumentFragment();
    for (const w of r.warnings || []) {
      const li = document.createElement('li');
      li.textContent = w;
      wfrag.append(li);
    }
    warningsEl.replaceChildren(wfrag);

    view.dispatch(setDiagnostics(view.state, problems.map((p) => {
      const from = offsetOf(p.line, p.column);
      const line = view.state.doc.lineAt(from);
      return {
        from,
        to: Math.max(from, line.to),
        severity: 'error',
        message: p.suggestion ? `${p.message}\n→ ${p.suggestion}` : p.message,
      };
    })));

    if (r.outline) {
      drawDiagram(diagramEl, r.outline);
      diagramEl.classList.remove('stale');
      diagramNote.textContent = '';
    } else {
      // The text does not read: the last diagram stays, marked as old.
      diagramEl.classList.add('stale');
      diagramNote.textContent = diagramEl.childElementCount ? '(last readable version)' : '';
    }
  }

  diagramEl.addEventListener('click', (e) => {
    const box = e.target.closest('[data-line]');
    if (box && Number(box.dataset.line) > 0) jumpTo(Number(box.dataset.line), 1);
  });

  // --- documents --------------------------------------------------------------

  function load(text, name) {
    fileName = name;
    fileNameEl.textContent = name;
    view.dispatch({ changes: { from: 0, to: view.state.doc.length, insert: text } });
    changedSinceLoad = false;
    clearTimeout(timer);
    runCheck();
  }

  function mayReplace() {
    return !changedSinceLoad || window.confirm('Replace the document? Changes not downloaded are lost.');
  }

  async function startFrom(type) {
    if (!mayReplace()) return;
    try {
      load(await backend.template(type), `${type}.yaml`);
    } catch (err) {
      showStatus('error', err.message);
    }
  }

  $('new-flow').addEventListener('click', () => startFrom('flow'));
  $('new-subflow').addEventListener('click', () => startFrom('subflow'));

  $('open').addEventListener('change', async (e) => {
    const file = e.target.files[0];
    e.target.value = '';
    if (!file) return;
    if (file.size > MAX_DOCUMENT_BYTES) {
      showStatus('error', `${file.name} is larger than ${MAX_DOCUMENT_SIZE}`);
      return;
    }
    if (!mayReplace()) return;
    load(await file.text(), file.name);
  });

  $('download').addEventListener('click', () => downloadText(view.state.doc.toString(), fileName));

  const handle = {
    load,
    mayReplace,
    showStatus,
    getText: () => view.state.doc.toString(),
    getFileName: () => fileName,
    setText: (text) => load(text, fileName),
    // The draft from the last visit, or the flow template.
    startFromDraft() {
      let draft = null;
      try { draft = drafts?.getItem(draftKey); } catch { /* storage off */ }
      if (draft) load(draft, fileName);
      else startFrom('flow');
    },
  };
  // The page's handle for scripts and tests: the editor's text.
  window.tavrineEditor = handle;
  return handle;
}
