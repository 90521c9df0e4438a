// The one page of every server: asks the server what it is (GET
// /api/v1/server), then shows the page the address names. Without /api/v1
// (`tavrine --editor`) it is the local editor.
import { serverMode } from './api-v1.js';
import { routeFor } from './routes.js';
import { showNotFound } from './chrome.js';
import './style.css';

async function start() {
  const mode = await serverMode();
  const route = routeFor(window.location.pathname, mode);
  const root = document.createElement('div');
  root.className = 'page';
  document.body.replaceChildren(root);
  if (!route) {
    showNotFound(root, mode);
    return;
  }
  document.body.dataset.page = route.name;
  const page = await route.load();
  await page.show(root, { mode, params: route.params });
}

start();
