// The playground: the editor checking through POST /api/v1/validate, with no
// instance behind it. Its draft stays in this browser.
import tools from '../../partials/editor-tools.html?raw';
import panes from '../../partials/editor-panes.html?raw';
import { template, validate } from '../api-v1.js';
import { bar, setTitle } from '../chrome.js';
import { mountEditor } from '../editor.js';

export function show(root, { mode }) {
  setTitle('Playground');
  root.append(bar({ mode, tools }));
  root.insertAdjacentHTML('beforeend', panes);
  const editor = mountEditor({
    backend: { check: validate, template: (type) => template(type) },
    drafts: window.localStorage,
    draftKey: 'tavrine-playground-draft',
    // The public site allows each visitor a few checks a minute: one per
    // second of pause in typing stays within them.
    minPause: mode === 'public' ? 1000 : 0,
  });
  // A template chosen on the templates page arrives as ?template=flow|subflow.
  const query = new URLSearchParams(window.location.search);
  const wanted = query.get('template');
  if (wanted === 'flow' || wanted === 'subflow') {
    template(wanted, query.get('name') || '').then((text) => editor.load(text, `${wanted}.yaml`), (err) => editor.showStatus('error', err.message));
  } else {
    editor.startFromDraft();
  }
}
