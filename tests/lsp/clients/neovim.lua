-- Run by neovim_test.mjs inside headless Neovim: opens $LSP_FILE with the
-- tavrine language server attached through Neovim's own client, waits for
-- the diagnostics, asks for the definition of the place $LSP_LINE:$LSP_CHARACTER
-- (0-based), and writes what it got to $LSP_OUT as JSON.
local file = os.getenv('LSP_FILE')
vim.cmd('edit ' .. vim.fn.fnameescape(file))
local buf = vim.api.nvim_get_current_buf()
-- Diagnostics are waited for as published, since a valid document has none.
local published = false
local show = vim.lsp.handlers['textDocument/publishDiagnostics']
vim.lsp.handlers['textDocument/publishDiagnostics'] = function(err, result, ctx, config)
  show(err, result, ctx, config)
  published = true
end
local client = vim.lsp.start_client({
  name = 'tavrine',
  cmd = { os.getenv('TAVRINE'), '--lsp' },
  root_dir = vim.fn.fnamemodify(file, ':h'),
})
vim.lsp.buf_attach_client(buf, client)

local result = { diagnostics = {}, definition = vim.NIL }
vim.wait(10000, function() return published end, 50)
for _, d in ipairs(vim.diagnostic.get(buf)) do
  local lsp = d.user_data and d.user_data.lsp or {}
  table.insert(result.diagnostics, {
    line = d.lnum, character = d.col, severity = d.severity, message = d.message, code = lsp.code or d.code,
  })
end

local line = tonumber(os.getenv('LSP_LINE') or '')
if line then
  local params = {
    textDocument = vim.lsp.util.make_text_document_params(buf),
    position = { line = line, character = tonumber(os.getenv('LSP_CHARACTER')) },
  }
  local answers = vim.lsp.buf_request_sync(buf, 'textDocument/definition', params, 10000) or {}
  for _, answer in pairs(answers) do
    if answer.result then result.definition = answer.result end
  end
end

local out = io.open(os.getenv('LSP_OUT'), 'w')
out:write(vim.fn.json_encode(result))
out:close()
vim.lsp.stop_client(client)
vim.cmd('qa!')
