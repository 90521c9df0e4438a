// The local editor's endpoints (`tavrine --editor`).
import { MAX_DOCUMENT_SIZE } from './limits.js';

export async function checkDocument(text, signal) {
  const res = await fetch('/api/check', {
    method: 'POST',
    headers: { 'Content-Type': 'text/plain; charset=utf-8' },
    body: text,
    signal,
  });
  if (res.status === 413) throw new Error(`The document is larger than ${MAX_DOCUMENT_SIZE}`);
  if (!res.ok) throw new Error(`The check failed (HTTP ${res.status})`);
  return res.json();
}

export async function fetchTemplate(type) {
  const res = await fetch(`/api/template?type=${encodeURIComponent(type)}`);
  if (!res.ok) throw new Error(`No template (HTTP ${res.status})`);
  return res.text();
}
