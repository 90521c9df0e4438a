// The editor server's endpoints.

export async function checkDocument(text, signal) {
  const res = await fetch('/api/check', {
    method: 'POST',
    headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    body: text,
    signal,
  });
  if (res.status === 413) throw new Error('The document is larger than 10 MiB');
  if (!res.ok) throw new Error(`The check failed (HTTP ${res.status})`);
  return res.json();
}

export async function fetchTemplate(type) {
  const res = await fetch(`/api/template?type=${encodeURIComponent(type)}`);
  if (!res.ok) throw new Error(`No template (HTTP ${res.status})`);
  return res.text();
}
