// The last flows opened in this browser, newest first: their sys_id and name
// only (never an instance's address or credentials), in localStorage.
const KEY = 'tavrine-recent-flows';
export const RECENT_LIMIT = 10;

export function recentFlows() {
  try {
    const list = JSON.parse(window.localStorage.getItem(KEY) || '[]');
    if (!Array.isArray(list)) return [];
    return list.filter((f) => f && typeof f.sys_id === 'string' && typeof f.name === 'string').slice(0, RECENT_LIMIT);
  } catch {
    return [];
  }
}

export function rememberFlow(sysId, name) {
  const list = recentFlows().filter((f) => f.sys_id !== sysId);
  list.unshift({ sys_id: sysId, name: String(name) });
  try {
    window.localStorage.setItem(KEY, JSON.stringify(list.slice(0, RECENT_LIMIT)));
  } catch { /* storage full or off */ }
}
