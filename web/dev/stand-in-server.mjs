// A stand-in for `tavrine --serve`, for developing and testing the pages
// before (or beside) the real server: the same paths and answers as
// src/serve/openapi.json, each answered by the program itself. The checks
// and templates come from a `tavrine --editor` it starts; a flow's model,
// views and export from the command line (`--output json`, `--format`,
// `--export`) against the instance the session signed in to; the flow list
// from one Table API query. Sessions, the cookie, the origin check and the
// CSRF token behave as the real server's do. Never shipped.
//
//   node web/dev/stand-in-server.mjs --tavrine build/tavrine --dist build/web-dist [--public] [--port N]
//
// Prints "http://127.0.0.1:PORT/" once it listens.
import { execFile, spawn } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';

function option(name, fallback) {
  const i = process.argv.indexOf(`--${name}`);
  if (i < 0) return fallback;
  return process.argv[i + 1];
}
const tavrine = option('tavrine');
const dist = option('dist');
const publicMode = process.argv.includes('--public');
const port = Number(option('port', '0'));
if (!tavrine || !dist) {
  console.error('usage: node stand-in-server.mjs --tavrine PROGRAM --dist BUILT_PAGES [--public] [--port N]');
  process.exit(2);
}

const PAGE_PATHS = [/^\/$/, /^\/reference$/, /^\/playground$/, /^\/templates$/];
const APP_PAGE_PATHS = [/^\/signin$/, /^\/flows$/, /^\/flows\/[0-9a-f]{32}$/, /^\/editor$/];
const SECURITY_HEADERS = {
  'Content-Security-Policy': "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
    + "frame-ancestors 'none'; base-uri 'none'; form-action 'self'",
  'X-Frame-Options': 'DENY',
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
  'Cache-Control': 'no-store',
};
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8' };

// --- the local editor, for the checks and templates ------------------------------

function startEditor() {
  const proc = spawn(tavrine, ['--editor', ':0', '--no-color'], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let out = '';
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(http:\/\/127\.0\.0\.1:\d+)\/\n/);
      if (m) resolve({ proc, url: m[1] });
    });
    proc.on('exit', (code) => reject(new Error(`tavrine --editor ended (${code})`)));
  });
}

// --- sessions -------------------------------------------------------------------------

const sessions = new Map();  // id → { instance, user, auth, secret, csrf }

function cookieOf(req) {
  const m = /(?:^|;\s*)tavrine_session=([0-9a-f]+)/.exec(req.headers.cookie || '');
  return m ? m[1] : '';
}

function sessionAnswer(s) {
  return { instance: s.instance, user: s.user, auth: s.auth, csrf_token: s.csrf, idle_seconds: 1800, expires_in: 28800 };
}

// The command line's credentials, through the environment it reads.
function commandEnv(s) {
  const env = { ...process.env, NO_COLOR: '1' };
  if (s.auth === 'basic') Object.assign(env, { SN_USER: s.user, SN_PASSWORD: s.secret });
  else Object.assign(env, { SN_CLIENT_ID: s.user, SN_CLIENT_SECRET: s.secret });
  return env;
}

async function authHeader(s) {
  if (s.auth === 'basic') return `Basic ${Buffer.from(`${s.user}:${s.secret}`).toString('base64')}`;
  const res = await fetch(`${s.instance}/oauth_token.do`, {
    method: 'POST',
    headers: { 'Content-Type': 'application/x-www-form-urlencoded' },
    body: new URLSearchParams({ grant_type: 'client_credentials', client_id: s.user, client_secret: s.secret }),
  });
  if (!res.ok) throw Object.assign(new Error('The instance refused the credentials'), { status: 401 });
  return `Bearer ${(await res.json()).access_token}`;
}

async function tableRows(s, query) {
  const res = await fetch(`${s.instance}/api/now/table/sys_hub_flow?${query}`, {
    headers: { Authorization: await authHeader(s), Accept: 'application/json' },
  });
  if (res.status === 401) throw Object.assign(new Error('The instance refused the credentials'), { status: 401 });
  if (!res.ok) throw Object.assign(new Error(`The instance answered HTTP ${res.status}`), { status: 502 });
  return (await res.json()).result;
}

function runCommand(s, args) {
  return new Promise((resolve, reject) => {
    execFile(tavrine, ['--instance', s.instance, ...args], { env: commandEnv(s), maxBuffer: 256 << 20 },
      (err, stdout, stderr) => {
        if (err) reject(Object.assign(new Error(stderr.trim() || err.message), { status: 502 }));
        else resolve(stdout);
      });
  });
}

// --- answers --------------------------------------------------------------------------

function send(res, status, body, type = 'application/json') {
  res.writeHead(status, { ...SECURITY_HEADERS, 'Content-Type': type });
  res.end(body);
}
const sendJson = (res, status, value) => send(res, status, JSON.stringify(value));
const sendError = (res, status, message) => sendJson(res, status, { error: message });

async function body(req) {
  const chunks = [];
  for await (const c of req) chunks.push(c);
  return Buffer.concat(chunks);
}

const value = (field) => (field && typeof field === 'object' ? field.value : field) ?? '';
const display = (field) => (field && typeof field === 'object' ? field.display_value : field) ?? '';

function flowRow(r) {
  return {
    sys_id: value(r.sys_id), name: value(r.name), type: value(r.type), status: value(r.status),
    active: value(r.active) === 'true', scope: display(r.sys_scope), scope_id: value(r.sys_scope),
    updated_on: value(r.sys_updated_on), updated_by: value(r.sys_updated_by),
  };
}

async function listFlows(s, url, res) {
  const q = url.searchParams;
  const limit = Math.min(100, Math.max(1, Number(q.get('limit') || 20)));
  const offset = Math.max(0, Number(q.get('offset') || 0));
  const rows = (await tableRows(s, 'sysparm_display_value=all&sysparm_limit=10000')).map(flowRow)
    .filter((f) => !q.get('q') || f.name.toLowerCase().includes(q.get('q').toLowerCase()))
    .filter((f) => !q.get('type') || f.type === q.get('type'))
    .filter((f) => !q.get('scope') || f.scope_id === q.get('scope'))
    .filter((f) => !q.get('active') || String(f.active) === q.get('active'))
    .sort((a, b) => b.updated_on.localeCompare(a.updated_on));
  sendJson(res, 200, { flows: rows.slice(offset, offset + limit), limit, offset, more: rows.length > offset + limit });
}

async function api(req, res, url, editor) {
  const route = url.pathname.slice('/api/v1'.length);
  const stateChanging = req.method === 'POST' || req.method === 'DELETE';
  if (stateChanging) {
    const origin = req.headers.origin;
    if (origin && origin !== `http://${req.headers.host}`) return sendError(res, 403, 'Cross-origin request refused');
  }
  const session = sessions.get(cookieOf(req));
  if (stateChanging && session && route !== '/session' && req.headers['x-csrf-token'] !== session.csrf) {
    return sendError(res, 403, 'Missing or wrong X-CSRF-Token');
  }

  if (route === '/server' && req.method === 'GET') return sendJson(res, 200, { mode: publicMode ? 'public' : 'app', version: 'stand-in' });
  if (route === '/validate' && req.method === 'POST') {
    const answer = await fetch(`${editor}/api/check`, { method: 'POST', body: await body(req) });
    return send(res, answer.status, await answer.text(), answer.headers.get('content-type'));
  }
  const template = /^\/templates\/(flow|subflow)$/.exec(route);
  if (template && req.method === 'GET') {
    const name = url.searchParams.get('name') || 'My Flow';
    const answer = await fetch(`${editor}/api/template?type=${template[1]}&name=${encodeURIComponent(name)}`);
    return send(res, answer.status, await answer.text(), 'application/yaml');
  }
  if (publicMode) return sendError(res, 404, 'Not found');

  if (route === '/session') {
    if (req.method === 'POST') {
      const b = JSON.parse((await body(req)).toString() || '{}');
      const oauth = Boolean(b.client_id);
      const s = {
        instance: String(b.instance || '').replace(/\/+$/, ''), auth: oauth ? 'oauth2' : 'basic',
        user: oauth ? b.client_id : b.user, secret: oauth ? b.client_secret : b.password,
        csrf: randomBytes(16).toString('hex'),
      };
      if (!/^https?:\/\/[^/?#]+$/.test(s.instance)) return sendError(res, 400, 'The instance address must be http:// or https:// and a host');
      await tableRows(s, 'sysparm_limit=1');
      if (session) sessions.delete(cookieOf(req));
      const id = randomBytes(16).toString('hex');
      sessions.set(id, s);
      res.setHeader('Set-Cookie', `tavrine_session=${id}; HttpOnly; SameSite=Strict; Path=/`);
      return sendJson(res, 201, sessionAnswer(s));
    }
    if (!session) return sendError(res, 401, 'Not signed in');
    if (req.method === 'GET') return sendJson(res, 200, sessionAnswer(session));
    if (req.method === 'DELETE') {
      sessions.delete(cookieOf(req));
      res.setHeader('Set-Cookie', 'tavrine_session=; HttpOnly; SameSite=Strict; Path=/; Max-Age=0');
      return send(res, 204, '');
    }
  }
  if (!session) return sendError(res, 401, 'Not signed in');
  if (route === '/flows' && req.method === 'GET') return listFlows(session, url, res);
  const flow = /^\/flows\/([0-9a-f]{32})(?:\/(text|tree|yaml|export))?$/.exec(route);
  if (flow && req.method === 'GET') {
    const [, sysId, view] = flow;
    if (!view) return send(res, 200, await runCommand(session, ['--sys-id', sysId, '--output', 'json']));
    if (view === 'export') {
      const args = ['--export', sysId];
      if (url.searchParams.get('with_uuid') === 'true') args.push('--with-uuid');
      return send(res, 200, await runCommand(session, args), 'application/yaml');
    }
    return send(res, 200, await runCommand(session, ['--sys-id', sysId, '--format', view, '--no-color']),
      view === 'yaml' ? 'application/yaml' : 'text/plain; charset=utf-8');
  }
  return sendError(res, 404, 'Not found');
}

async function page(req, res, url) {
  if (url.pathname.startsWith('/assets/') && !url.pathname.includes('..')) {
    try {
      const file = await readFile(path.join(dist, url.pathname));
      return send(res, 200, file, TYPES[path.extname(url.pathname)] || 'application/octet-stream');
    } catch { /* not there */ }
  }
  const pages = publicMode ? PAGE_PATHS : [...PAGE_PATHS, ...APP_PAGE_PATHS];
  if (req.method === 'GET' && pages.some((p) => p.test(url.pathname))) {
    return send(res, 200, await readFile(path.join(dist, 'index.html')), TYPES['.html']);
  }
  return send(res, 404, 'Not found\n', 'text/plain; charset=utf-8');
}

const editor = await startEditor();
const server = http.createServer(async (req, res) => {
  const url = new URL(req.url, 'http://stand-in');
  try {
    if (url.pathname.startsWith('/api/v1/')) await api(req, res, url, editor.url);
    else await page(req, res, url);
  } catch (err) {
    if (!res.headersSent) sendError(res, err.status || 500, err.message);
  }
});
server.listen(port, '127.0.0.1', () => console.log(`http://127.0.0.1:${server.address().port}/`));
const stop = () => { editor.proc.kill('SIGINT'); server.close(() => process.exit(0)); };
process.on('SIGINT', stop);
process.on('SIGTERM', stop);
