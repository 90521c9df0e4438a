// Saves a text as a file through the browser's download, as a link the page
// clicks, so no server round trip is needed.
export function downloadText(text, fileName, type = 'text/yaml;charset=utf-8') {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([text], { type }));
  a.download = fileName;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

// A file name made from a flow's name: letters (of any script), digits, dot,
// dash and underscore kept, anything else (a slash, a colon) one underscore,
// and no leading dot.
export function fileNameFor(name, extension) {
  const base = String(name || 'flow').trim().replace(/[^\p{L}\p{N}._-]+/gu, '_').replace(/^[._]+|_+$/g, '');
  return `${base || 'flow'}.${extension}`;
}
