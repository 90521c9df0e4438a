// Which page a path shows, by the server's mode. The team server answers
// each of these paths with index.html (src/serve/openapi.json names them);
// the local editor (`tavrine --editor`, no /api/v1) shows its editor only.
// Each page is its own module, loaded when first shown, so the public site
// never loads the app's code.
import { APP_PATHS } from './app-paths.js';

const site = {
  landing: () => import('./pages/landing.js'),
  reference: () => import('./pages/reference.js'),
  playground: () => import('./pages/playground.js'),
  templates: () => import('./pages/templates.js'),
};
// Left out of the public build (`npm run build:public`), which carries no app page.
/* global __PUBLIC_ONLY__ */
const app = __PUBLIC_ONLY__ ? {} : {
  signin: () => import('./pages/signin.js'),
  flows: () => import('./pages/flows.js'),
  flow: () => import('./pages/flow.js'),
  editor: () => import('./pages/app-editor.js'),
  plan: () => import('./pages/plan.js'),
};
const local = () => import('./pages/local-editor.js');

const SITE_PATHS = [
  [/^\/$/, 'landing'],
  [/^\/reference$/, 'reference'],
  [/^\/playground$/, 'playground'],
  [/^\/templates$/, 'templates'],
];
// mode: 'app', 'public' or null (the local editor). Returns
// { name, load, params } or null for a path this mode does not have.
export function routeFor(pathname, mode) {
  if (mode === null) return { name: 'local-editor', load: local, params: [] };
  const paths = mode === 'app' ? [...SITE_PATHS, ...APP_PATHS] : SITE_PATHS;
  for (const [pattern, name] of paths) {
    const m = pattern.exec(pathname);
    const load = site[name] || app[name];
    if (m && load) return { name, load, params: m.slice(1) };
  }
  return null;
}
