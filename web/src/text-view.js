// A read-only view of a long text (a flow's report, tree, YAML or JSON):
// CodeMirror draws only the lines in sight, so a view of a 2,000-step flow
// opens and scrolls as fast as a short one.
import { EditorState } from '@codemirror/state';
import { EditorView, lineNumbers, highlightActiveLine } from '@codemirror/view';
import { syntaxHighlighting, defaultHighlightStyle } from '@codemirror/language';
import { yaml } from '@codemirror/lang-yaml';

// language: 'yaml' to colour the text as YAML, anything else for plain text.
export function showText(parent, text, language = 'plain') {
  const extensions = [
    lineNumbers(),
    highlightActiveLine(),
    EditorState.readOnly.of(true),
    EditorView.editable.of(false),
    EditorView.contentAttributes.of({ tabindex: '0' }),
  ];
  if (language === 'yaml') extensions.push(yaml(), syntaxHighlighting(defaultHighlightStyle, { fallback: true }));
  parent.replaceChildren();
  return new EditorView({ parent, state: EditorState.create({ doc: text, extensions }) });
}
