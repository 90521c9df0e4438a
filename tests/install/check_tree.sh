#!/usr/bin/env bash
# Checks an installed tavrine under PREFIX: the files are in place and the
# program runs from there (version, a starter template that validates).
set -euo pipefail
prefix=$1
fail() { echo "check_tree: $*" >&2; exit 1; }

bin=$prefix/bin/tavrine
[ -x "$bin" ] || fail "no executable $bin"
for f in share/man/man1/tavrine.1 share/doc/tavrine/FLOW_SPEC.md share/doc/tavrine/README.md \
         share/bash-completion/completions/tavrine share/zsh/vendor-completions/_tavrine \
         share/tavrine/completions/tavrine.ps1; do
  [ -s "$prefix/$f" ] || fail "missing $f"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bin" --version >"$work/version" || fail "--version failed"
grep -q '^tavrine v' "$work/version" || fail "unexpected --version output: $(cat "$work/version")"
for kind in flow subflow; do
  "$bin" --init --init-type "$kind" >"$work/$kind.yaml" </dev/null || fail "--init $kind failed"
  "$bin" --validate "$work/$kind.yaml" --output json </dev/null >"$work/$kind.json" ||
    fail "--validate of the $kind template failed: $(cat "$work/$kind.json")"
  grep -q '"valid":true' "$work/$kind.json" || fail "template $kind not valid: $(cat "$work/$kind.json")"
done
bash -c "source '$prefix/share/bash-completion/completions/tavrine' && complete -p tavrine" >/dev/null ||
  fail "the bash completion does not register"
echo "check_tree: $prefix ok"
