// The app pages' paths, which the router and the sign-in page both need: a
// module of its own, so that no page imports the router that loads it.
export const APP_PATHS = [
  [/^\/signin$/, 'signin'],
  [/^\/flows$/, 'flows'],
  [/^\/flows\/([0-9a-f]{32})$/, 'flow'],
  [/^\/editor$/, 'editor'],
  [/^\/plan$/, 'plan'],
];

// Where to go after signing in: a path of this site's app pages only, so a
// crafted link cannot send the user elsewhere.
export function safeNext(next) {
  if (typeof next !== 'string' || !next.startsWith('/') || next.startsWith('//')) return '/flows';
  const path = next.split(/[?#]/)[0];
  return APP_PATHS.some(([pattern]) => pattern.test(path)) ? next : '/flows';
}
