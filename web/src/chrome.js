// What every page of the team server and the public site shares: the bar
// with the brand, the links of its mode and the session, small element
// helpers, and the way to the sign-in page.
import { currentSession, signOut } from './api-v1.js';

export function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== '') e.textContent = text;
  return e;
}

export function link(href, text, className) {
  const a = el('a', className, text);
  a.href = href;
  return a;
}

// The brand leads home. The app's bar leaves out the playground and the
// templates, which its editor stands for (home links to them), so that an
// editing page's bar keeps one row.
const SITE_LINKS = [['/reference', 'Reference'], ['/playground', 'Playground'], ['/templates', 'Templates']];
const APP_LINKS = [['/flows', 'Flows'], ['/editor', 'Editor'], ['/plan', 'Plan'], ['/reference', 'Reference']];

// The instance as the bar names it: its host (the whole address on hover).
function instanceHost(address) {
  try {
    return new URL(address).host || address;
  } catch {
    return address;
  }
}

// The bar: brand, the mode's links (the current one marked), then `tools`
// (elements or an HTML text of controls), then, on an app page (one given
// its session), the session's user and Sign out.
export function bar({ mode, session = undefined, tools = null }) {
  const header = el('header', 'bar');
  header.append(link('/', 'tavrine', 'brand'));
  const nav = el('nav', 'nav');
  const links = mode === 'app' ? APP_LINKS : SITE_LINKS;
  for (const [href, text] of links) {
    const a = link(href, text);
    const here = window.location.pathname;
    if (here === href || (href !== '/' && here.startsWith(href + '/'))) a.setAttribute('aria-current', 'page');
    nav.append(a);
  }
  header.append(nav);
  if (typeof tools === 'string') header.insertAdjacentHTML('beforeend', tools);
  else if (tools) header.append(...tools);
  if (mode === 'app' && session !== undefined) {
    const who = el('span', 'session');
    if (session) {
      // The user stays in sight; the instance gives way when the bar is full.
      const name = el('span', 'who', session.user);
      name.title = `${session.user} @ ${session.instance}`;
      name.append(el('span', 'instance', ` @ ${instanceHost(session.instance)}`));
      who.append(name);
      const out = el('button', '', 'Sign out');
      out.type = 'button';
      out.id = 'sign-out';
      out.addEventListener('click', async () => {
        try { await signOut(); } catch { /* ended already */ }
        window.location.assign('/signin');
      });
      who.append(out);
    } else {
      who.append(link('/signin', 'Sign in', 'button'));
    }
    header.append(who);
  }
  return header;
}

export function signInPath() {
  const here = window.location.pathname + window.location.search;
  return `/signin?next=${encodeURIComponent(here)}`;
}

// The session for an app page; without one the browser goes to sign-in and
// the promise never settles, so the page draws nothing more.
export async function requireSession() {
  const session = await currentSession();
  if (session) return session;
  window.location.replace(signInPath());
  return new Promise(() => {});
}

// Called when the API answers 401 in the middle of a page: the session has
// expired or ended.
export function onSignedOut(err) {
  if (err && err.status === 401) {
    window.location.assign(signInPath());
    return true;
  }
  return false;
}

export function showNotFound(root, mode) {
  document.title = 'Not found · tavrine';
  root.append(bar({ mode }));
  const main = el('main', 'content');
  main.append(el('h1', '', 'Not found'), el('p', '', 'There is no page at this address.'), link('/', 'Home'));
  root.append(main);
}

export function setTitle(text) {
  document.title = text ? `${text} · tavrine` : 'tavrine';
}
