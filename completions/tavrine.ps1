# PowerShell completion for tavrine. Load it from your profile:
#   . /usr/share/tavrine/completions/tavrine.ps1
# (on Windows, the path where you keep this file).

Register-ArgumentCompleter -Native -CommandName tavrine, tavrine.exe -ScriptBlock {
    param($wordToComplete, $commandAst, $cursorPosition)

    $options = @(
        '--instance', '--sys-id', '--user', '--pass', '--format', '--inputs', '--values',
        '--client-id', '--client-secret', '--no-color', '--debug', '--create', '--update', '--diff',
        '--export', '--with-uuid', '--dry-run', '--serve', '--editor', '--lsp', '--public', '--dev',
        '--export-all', '--scope', '--query', '--connections',
        '--validate', '--strict', '--output', '--init', '--init-type', '--init-name', '--version', '--help'
    )
    $values = @{
        '--format'    = @('full', 'text', 'tree', 'yaml')
        '--init-type' = @('flow', 'subflow')
        '--output'    = @('json', 'sarif', 'junit')
    }
    $fileOptions = @('--validate', '--create', '--update', '--diff')

    $elements = @($commandAst.CommandElements | ForEach-Object { $_.ToString() })
    $previous = if ($wordToComplete -eq '') { $elements[-1] } else { $elements[-2] }

    if ($values.ContainsKey($previous)) {
        $values[$previous] | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object {
            [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterValue', $_)
        }
        return
    }
    # The second side of --diff A B is a file too (or a sys_id, typed out).
    $beforePrevious = if ($wordToComplete -eq '') { $elements[-2] } else { $elements[-3] }
    if ($fileOptions -contains $previous -or ($beforePrevious -eq '--diff' -and $wordToComplete -notlike '-*')) {
        Get-ChildItem -Path "$wordToComplete*" -ErrorAction SilentlyContinue |
            Where-Object { $_.PSIsContainer -or $_.Extension -in '.yaml', '.yml' } |
            ForEach-Object {
                [System.Management.Automation.CompletionResult]::new($_.Name, $_.Name, 'ProviderItem', $_.Name)
            }
        return
    }
    if ($wordToComplete -like '-*' -or $elements.Count -gt 1) {
        $options | Where-Object { $_ -like "$wordToComplete*" } | ForEach-Object {
            [System.Management.Automation.CompletionResult]::new($_, $_, 'ParameterName', $_)
        }
    }
    if ($elements.Count -le 2 -and 'update' -like "$wordToComplete*") {
        [System.Management.Automation.CompletionResult]::new('update', 'update', 'Command', 'Update to the latest version')
    }
}
