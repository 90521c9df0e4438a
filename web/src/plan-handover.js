// The editor's document handed to the plan page ("Review plan"): kept in
// this tab only (sessionStorage), since it may hold an instance's flow, and
// taken once, so that a later visit to the plan page opens its own draft.
const KEY = 'tavrine-plan-handover';

export function handOver(text, name) {
  try {
    window.sessionStorage.setItem(KEY, JSON.stringify({ text, name }));
    return true;
  } catch {
    return false;  // storage full or off
  }
}

// { text, name } handed over, or null; removed once read.
export function takeHandover() {
  let stored = null;
  try {
    stored = window.sessionStorage.getItem(KEY);
    window.sessionStorage.removeItem(KEY);
  } catch { /* storage off */ }
  try {
    const doc = JSON.parse(stored);
    if (typeof doc?.text !== 'string') return null;
    return { text: doc.text, name: typeof doc.name === 'string' && doc.name ? doc.name : 'flow.yaml' };
  } catch {
    return null;
  }
}
