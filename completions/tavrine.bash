# bash completion for tavrine                               -*- shell-script -*-
# Installed as share/bash-completion/completions/tavrine; to try it without
# installing: source completions/tavrine.bash

_tavrine() {
  local cur prev
  shopt -s extglob
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD-1]}

  case $prev in
    --format|-format)
      COMPREPLY=($(compgen -W 'full text tree yaml' -- "$cur")); return ;;
    --init-type|-init-type)
      COMPREPLY=($(compgen -W 'flow subflow' -- "$cur")); return ;;
    --output|-output)
      COMPREPLY=($(compgen -W 'json sarif junit' -- "$cur")); return ;;
    --validate|-validate|--create|-create|--update|-update|--diff|-diff)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -X '!*.@(yaml|yml|YAML|YML)' -- "$cur") $(compgen -d -- "$cur"))
      return ;;
    --instance|-instance|--sys-id|-sys-id|--user|-user|--pass|-pass|--client-id|-client-id|\
    --client-secret|-client-secret|--export|-export|--serve|-serve|--editor|-editor|\
    --init-name|-init-name|--scope|-scope|--query|-query|--connections|-connections)
      return ;;
    --export-all|-export-all)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return ;;
  esac

  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W '--instance --sys-id --user --pass --format --inputs --values
      --client-id --client-secret --no-color --debug --create --update --diff --export --with-uuid
      --export-all --scope --query --connections
      --dry-run --serve --editor --lsp --public --dev --validate --strict --output --init --init-type
      --init-name --version --help' -- "$cur"))
    return
  fi
  # --validate takes further definition files after the first.
  if [[ " ${COMP_WORDS[*]} " == *" --validate "* || " ${COMP_WORDS[*]} " == *" -validate "* ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.@(yaml|yml|YAML|YML)' -- "$cur") $(compgen -d -- "$cur"))
    return
  fi
  # The second side of --diff A B: a file (or a sys_id, typed out).
  if [[ $COMP_CWORD -ge 3 && ( ${COMP_WORDS[COMP_CWORD-2]} == --diff || ${COMP_WORDS[COMP_CWORD-2]} == -diff ) ]]; then
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -f -X '!*.@(yaml|yml|YAML|YML)' -- "$cur") $(compgen -d -- "$cur"))
    return
  fi
  if [[ $COMP_CWORD -eq 1 ]]; then
    COMPREPLY=($(compgen -W 'update' -- "$cur"))
  fi
}
complete -F _tavrine tavrine
