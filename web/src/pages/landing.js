// The landing page: what tavrine is, and the ways in.
import { bar, el, link, setTitle } from '../chrome.js';

export function show(root, { mode }) {
  setTitle('');
  root.append(bar({ mode }));
  const main = el('main', 'content landing');
  main.append(
    el('h1', '', 'tavrine'),
    el('p', 'lead', 'Read Flow Designer flows from a ServiceNow instance, see them as text, a tree or a diagram, and '
      + 'keep them as flow definitions: YAML documents you can review, validate and write back.'),
  );
  const ways = el('div', 'cards');
  const card = (href, title, text) => {
    const c = link(href, '', 'card');
    c.append(el('strong', '', title), el('span', '', text));
    return c;
  };
  if (mode === 'app') {
    ways.append(card('/flows', 'Browse flows', 'Sign in to your instance, find a flow, see its diagram and export it.'));
  }
  ways.append(
    card('/playground', 'Playground', 'Write a flow definition and see its problems and its diagram as you type.'),
    card('/reference', 'Reference', 'The flow definition language: every key, step type and validation message.'),
    card('/templates', 'Templates', 'Starter definitions for a flow and a subflow.'),
  );
  main.append(ways);
  root.append(main);
}
