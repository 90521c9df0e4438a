// The local editor (`tavrine --editor`): the editor over the local checks,
// the draft kept in the browser between visits.
import tools from '../../partials/editor-tools.html?raw';
import panes from '../../partials/editor-panes.html?raw';
import { checkDocument, fetchTemplate } from '../api.js';
import { mountEditor } from '../editor.js';

export function show(root) {
  document.title = 'tavrine editor';
  root.innerHTML = `<header class="bar"><span class="brand">tavrine editor</span>${tools}</header>${panes}`;
  const editor = mountEditor({
    backend: { check: checkDocument, template: fetchTemplate },
    drafts: window.localStorage,
  });
  editor.startFromDraft();
}
