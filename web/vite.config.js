import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { Marked } from 'marked';
import { defineConfig } from 'vite';

const here = (p) => fileURLToPath(new URL(p, import.meta.url));

// The largest document the program reads, taken from the one place it is
// written, so that the page refuses what the server would.
const limitHeader = here('../src/schema/definition_limit.h');
const limit = /kMaxDefinitionFileSize = (\d+);/.exec(readFileSync(limitHeader, 'utf8'));
if (!limit) throw new Error(`no kMaxDefinitionFileSize in ${limitHeader}`);

// The language reference, rendered once at build time, with an anchor on
// each numbered section ("5.5" → #s5.5) so that a fix's [§5.5] links to it.
const referenceMarkdown = here('../docs/spec/FLOW_SPEC.md');
function renderReference() {
  const marked = new Marked({
    renderer: {
      heading({ tokens, depth, text }) {
        const number = /^(\d+(?:\.\d+)*)\s/.exec(text);
        const id = number ? ` id="s${number[1]}"` : '';
        return `<h${depth}${id}>${this.parser.parseInline(tokens)}</h${depth}>\n`;
      },
    },
  });
  return marked.parse(readFileSync(referenceMarkdown, 'utf8'))
    .replace(/\[§(\d+(?:\.\d+)*)\]/g, '<a href="#s$1">[§$1]</a>');
}

// `import html from 'virtual:reference'`: the rendered reference.
function reference() {
  const id = 'virtual:reference';
  return {
    name: 'tavrine-reference',
    resolveId: (source) => (source === id ? '\0' + id : null),
    load(source) {
      if (source !== '\0' + id) return null;
      this.addWatchFile(referenceMarkdown);
      return `export default ${JSON.stringify(renderReference())};`;
    },
  };
}

const devPort = Number(process.env.TAVRINE_VITE_PORT) || 5173;

// One page, index.html, for every path: src/routes.js shows the page the
// address names. The built page is compiled into the program
// (cmake/EmbedAssets.cmake), so it is kept small: no source maps, each page's
// code in a chunk of its own, loaded when that page is shown.
// `vite build --mode public` leaves the app pages out (a public site only).
export default defineConfig(({ mode }) => ({
  base: '/',
  define: {
    __MAX_DOCUMENT_BYTES__: limit[1],
    __PUBLIC_ONLY__: JSON.stringify(mode === 'public'),
  },
  plugins: [reference()],
  build: {
    sourcemap: false,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
    // The preload polyfill would be inline script, which the servers' policy
    // refuses; the browsers the pages support need none.
    modulePreload: { polyfill: false },
  },
  server: {
    // `npm run dev` serves the pages with hot reload on :5173, which
    // `tavrine --serve --dev` forwards page requests to. The page then comes
    // from the program's address, so hot reload's WebSocket is told to reach
    // Vite itself (the server's policy in --dev allows it). Opened directly,
    // the pages ask a `tavrine --editor :3000` or `tavrine --serve :3000`
    // for the API. TAVRINE_VITE_PORT moves it (with TAVRINE_SERVE_VITE
    // naming the same address to the program).
    host: '127.0.0.1',
    port: devPort,
    strictPort: true,
    hmr: { clientPort: devPort },
    proxy: { '/api': 'http://127.0.0.1:3000' },
  },
}));
