// The language reference (docs/spec/FLOW_SPEC.md), rendered when the page
// was built (vite.config.js), so nothing is parsed in the browser.
import referenceHtml from 'virtual:reference';
import { bar, el, setTitle } from '../chrome.js';

export function show(root, { mode }) {
  setTitle('Reference');
  root.append(bar({ mode }));
  const main = el('main', 'content reference');
  main.innerHTML = referenceHtml;
  root.append(main);
  // An address with #s5.5 (a fix's [§5.5]) lands on its section.
  if (window.location.hash) document.getElementById(window.location.hash.slice(1))?.scrollIntoView();
}
