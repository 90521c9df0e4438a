/* global __MAX_DOCUMENT_BYTES__ */
// The largest document the server reads (set by vite.config.js from
// src/schema/definition_limit.h).
export const MAX_DOCUMENT_BYTES = __MAX_DOCUMENT_BYTES__;
export const MAX_DOCUMENT_SIZE = `${MAX_DOCUMENT_BYTES / 1048576} MiB`;
