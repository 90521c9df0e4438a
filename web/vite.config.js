import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// The largest document the program reads, taken from the one place it is
// written, so that the page refuses what the server would.
const limitHeader = fileURLToPath(new URL('../src/schema/definition_limit.h', import.meta.url));
const limit = /kMaxDefinitionFileSize = (\d+);/.exec(readFileSync(limitHeader, 'utf8'));
if (!limit) throw new Error(`no kMaxDefinitionFileSize in ${limitHeader}`);

// The built page is compiled into the program (cmake/EmbedAssets.cmake), so
// it is kept small: no source maps, one script and one style sheet.
export default defineConfig({
  base: '/',
  define: { __MAX_DOCUMENT_BYTES__: limit[1] },
  build: {
    sourcemap: false,
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 1024,
  },
  server: {
    // `npm run dev` serves the page with hot reload; the checks come from a
    // running `tavrine --editor :3000`.
    proxy: { '/api': 'http://127.0.0.1:3000' },
  },
});
