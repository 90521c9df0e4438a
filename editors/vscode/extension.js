// The VS Code side of tavrine's language server: starts `tavrine --lsp` for
// flow definitions and lets VS Code's language client do the rest.
'use strict';
const vscode = require('vscode');
const { LanguageClient, TransportKind } = require('vscode-languageclient/node');

let client;

// The documents the server serves: the flow-definition language, and YAML
// files the settings name as flow definitions.
function documentSelector(config) {
  const patterns = config.get('filePatterns', []);
  return [
    { language: 'tavrine-flow' },
    ...patterns.map((pattern) => ({ language: 'yaml', pattern })),
  ];
}

async function start() {
  const config = vscode.workspace.getConfiguration('tavrine');
  const command = config.get('path', 'tavrine') || 'tavrine';
  client = new LanguageClient(
    'tavrine',
    'tavrine flow definitions',
    { command, args: ['--lsp'], transport: TransportKind.stdio },
    {
      documentSelector: documentSelector(config),
      initializationOptions: { strict: config.get('strict', false) },
      // "tavrine.strict" changes reach the server as workspace/didChangeConfiguration.
      synchronize: { configurationSection: 'tavrine' },
    },
  );
  await client.start();
}

async function activate(context) {
  context.subscriptions.push(
    vscode.workspace.onDidChangeConfiguration(async (event) => {
      // A new program or new files to serve need a new server.
      if (event.affectsConfiguration('tavrine.path') || event.affectsConfiguration('tavrine.filePatterns')) {
        if (client) await client.stop();
        await start();
      }
    }),
  );
  await start();
}

function deactivate() {
  return client ? client.stop() : undefined;
}

module.exports = { activate, deactivate };
