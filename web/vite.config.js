import { defineConfig } from 'vite';

// The built page is compiled into the program (cmake/EmbedAssets.cmake), so
// it is kept small: no source maps, one script and one style sheet.
export default defineConfig({
  base: '/',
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
