// The team server's API (`tavrine --serve`, /api/v1, described by
// src/serve/openapi.json). Errors come as {"error": message, ...}, the
// whole answer kept as the error's `details`; POST and DELETE carry the
// session's CSRF token once signed in.
import { MAX_DOCUMENT_SIZE } from './limits.js';

const BASE = '/api/v1';

// The session's CSRF token, from POST or GET /session. Kept in this page's
// memory only: each page load asks GET /session again.
let csrfToken = '';

export class ApiError extends Error {
  constructor(status, message, details = {}) {
    super(message);
    this.status = status;
    this.details = details;
  }
}

async function errorOf(res) {
  let message = '';
  let details = {};
  try {
    const body = await res.json();
    if (body && typeof body === 'object' && !Array.isArray(body)) details = body;
    message = typeof details.error === 'string' ? details.error : '';
  } catch { /* not JSON */ }
  if (res.status === 413) message ||= `The document is larger than ${MAX_DOCUMENT_SIZE}`;
  const error = new ApiError(res.status, message || `HTTP ${res.status}`, details);
  // A rate limit (the public site's checks) says when to ask again.
  if (res.status === 429) error.retryAfter = Math.max(1, Number(res.headers.get('Retry-After')) || 2);
  return error;
}

async function request(method, path, { body, contentType, signal } = {}) {
  const headers = {};
  if (contentType) headers['Content-Type'] = contentType;
  if (method !== 'GET' && csrfToken) headers['X-CSRF-Token'] = csrfToken;
  const res = await fetch(BASE + path, { method, headers, body, signal, credentials: 'same-origin' });
  if (!res.ok) throw await errorOf(res);
  return res;
}

// --- the server -----------------------------------------------------------------

// 'app' or 'public' for the team server; null where there is no /api/v1
// (the local editor of `tavrine --editor`).
export async function serverMode() {
  try {
    const res = await fetch(`${BASE}/server`, { credentials: 'same-origin' });
    if (!res.ok) return null;
    const { mode } = await res.json();
    return mode === 'app' || mode === 'public' ? mode : null;
  } catch {
    return null;
  }
}

// --- needs no instance ------------------------------------------------------------

export async function validate(text, signal) {
  const res = await request('POST', '/validate', { body: text, contentType: 'application/yaml', signal });
  return res.json();
}

export async function template(type, name) {
  const query = name ? `?name=${encodeURIComponent(name)}` : '';
  const res = await request('GET', `/templates/${encodeURIComponent(type)}${query}`);
  return res.text();
}

// --- the session ------------------------------------------------------------------

// credentials: { instance, user, password } or { instance, client_id, client_secret }.
export async function signIn(credentials) {
  const res = await request('POST', '/session', { body: JSON.stringify(credentials), contentType: 'application/json' });
  const session = await res.json();
  csrfToken = session.csrf_token || '';
  return session;
}

// The current session, or null when signed out (401).
export async function currentSession() {
  try {
    const session = await (await request('GET', '/session')).json();
    csrfToken = session.csrf_token || '';
    return session;
  } catch (err) {
    if (err.status === 401) return null;
    throw err;
  }
}

export async function signOut() {
  try {
    await request('DELETE', '/session');
  } finally {
    csrfToken = '';
  }
}

// --- the instance's flows -----------------------------------------------------------

// filters: { q, type, scope, active, limit, offset }; empty ones are left out.
export async function listFlows(filters, signal) {
  const query = new URLSearchParams();
  for (const [key, value] of Object.entries(filters)) {
    if (value !== '' && value !== undefined && value !== null) query.set(key, String(value));
  }
  const res = await request('GET', `/flows?${query}`, { signal });
  return res.json();
}

const flowPath = (sysId) => `/flows/${encodeURIComponent(sysId)}`;

// The model as the command writes it ({ text }) and read ({ model }).
export async function flowModel(sysId, signal) {
  const text = await (await request('GET', flowPath(sysId), { signal })).text();
  return { text, model: JSON.parse(text) };
}

// view: 'text', 'tree' or 'yaml'.
export async function flowView(sysId, view, signal) {
  return (await request('GET', `${flowPath(sysId)}/${view}`, { signal })).text();
}

// The flow definition; withIdentities adds the identity metadata (--with-uuid).
export async function exportFlow(sysId, withIdentities, signal) {
  const res = await request('GET', `${flowPath(sysId)}/export?with_uuid=${withIdentities ? 'true' : 'false'}`, { signal });
  return { text: await res.text(), warnings: res.headers.get('X-Tavrine-Warning') || '' };
}

// --- writing a definition to the instance ---------------------------------------------

// What writing the definition would do, for review: { kind: 'create' |
// 'update', digest (empty when there is nothing to apply), name, sys_id,
// text, plan, notes }. A refusal's details carry `validation` (the checks'
// answer) or `text` (the difference that cannot be written).
export async function reviewPlan(text, signal) {
  const res = await request('POST', '/plan', { body: text, contentType: 'application/yaml', signal });
  return res.json();
}

// Applies the plan reviewed under `digest`, once. A failed write's details
// carry `left_behind` and `backup`.
export async function applyPlan(digest) {
  const res = await request('POST', '/apply', { body: JSON.stringify({ digest }), contentType: 'application/json' });
  return res.json();
}
