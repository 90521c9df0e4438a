// The starter definitions (GET /api/v1/templates/{type}), named as the user
// likes, to download or to open in the playground.
import { template } from '../api-v1.js';
import { bar, el, link, setTitle } from '../chrome.js';
import { downloadText, fileNameFor } from '../download.js';
import { showText } from '../text-view.js';

function templateCard(type, title) {
  const card = el('section', 'template');
  card.dataset.type = type;
  const head = el('div', 'template-head');
  const name = el('input');
  name.type = 'text';
  name.value = type === 'flow' ? 'My Flow' : 'My Subflow';
  name.setAttribute('aria-label', `${title} name`);
  const download = el('button', '', 'Download');
  download.type = 'button';
  const open = link('', 'Open in playground', 'button');
  head.append(el('h2', '', title), name, download, open);
  const text = el('div', 'text-view');
  card.append(head, text);

  let current = '';
  let timer = 0;
  async function refresh() {
    open.href = `/playground?template=${type}&name=${encodeURIComponent(name.value)}`;
    try {
      current = await template(type, name.value);
      showText(text, current, 'yaml');
    } catch (err) {
      text.replaceChildren(el('p', 'error', err.message));
    }
  }
  name.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(refresh, 300);
  });
  download.addEventListener('click', () => downloadText(current, fileNameFor(name.value, 'yaml')));
  refresh();
  return card;
}

export function show(root, { mode }) {
  setTitle('Templates');
  root.append(bar({ mode }));
  const main = el('main', 'content templates');
  main.append(el('h1', '', 'Templates'),
    el('p', '', 'Starter definitions, as tavrine --init prints them. Give a name, then download one or open it in the playground.'));
  const pair = el('div', 'template-pair');
  pair.append(templateCard('flow', 'Flow'), templateCard('subflow', 'Subflow'));
  main.append(pair);
  root.append(main);
}
