#!/bin/bash
# Holds the command-line reference, docs/command-line.md, against the real
# quorvel-pack's own --help, so that neither changes without the other:
# every line of `quorvel-pack --help` stands in it; every verb has a
# "## VERB" section that shows the verb's usage line and whose option table
# names each option of the verb's --help and no other. Then every relative
# link of the Markdown files leads to a file that exists, and a #fragment
# to one of its headings. Last, every command example of README.md and
# docs/*.md runs and prints what the text shows (docs_examples.py, with
# the native build: the examples show Linux paths), after a check that the
# runner fails examples that do not hold.
# usage: docs_smoke.sh [run=RUNNER] QUORVEL_PACK SOURCE_DIR
set -euo pipefail
# smoke_lib.sh calls its second argument `examples`; here it is the
# source tree.
source "$(dirname "$0")/smoke_lib.sh" "$@"
root=$examples
doc=$root/docs/command-line.md
[ -f "$doc" ] || { echo "FAIL: $doc is missing" >&2; exit 1; }

check() {  # check ok|bad MESSAGE
  if [ "$1" = ok ]; then pass; else count_failure "$2"; fi
}
pack() { $runner "$exe" "$@" | tr -d '\r'; }
# Whether LINES, one item a line, hold LINE as a whole line; no process,
# since the checks run by the hundred.
holds_line() { [[ $'\n'"$1"$'\n' == *$'\n'"$2"$'\n'* ]]; }

# The lines of the reference under "## NAME", up to the next "## ".
section() { awk -v heading="## $1" '$0 == heading { inside = 1; next } inside && /^## / { exit } inside' "$doc"; }

# The option names a verb's --help lists after "Options:", one a line:
# "  -j, --jobs N   build up to ..." gives -j and --jobs.
help_options() {
  awk '/^Options:$/ { on = 1; next }
       on && /^  -/ { sub(/^  /, ""); sub(/  .*/, ""); n = split($0, names, ", ")
                      for (i = 1; i <= n; i++) { split(names[i], word, " "); print word[1] } }'
}

# The option names in the first cell of a section's option table rows.
table_options() { grep '^| `-' | cut -d'|' -f2 | grep -oP '(?<![\w-])--?[a-z][a-z-]*' || true; }

program_help=$(pack --help)
doc_text=$(<"$doc")
while IFS= read -r line; do
  holds_line "$doc_text" "$line" && check ok || check no "docs/command-line.md lacks the --help line: $line"
done <<<"$program_help"

verbs=$(sed -En 's/^(usage:)? *quorvel-pack ([a-z]+)( .*)?$/\2/p' <<<"$program_help")
[ "$(wc -w <<<"$verbs")" -ge 6 ] && check ok || check no "quorvel-pack --help names too few verbs: $verbs"
for verb in $verbs; do
  text=$(section "$verb")
  [ -n "$text" ] || { check no "docs/command-line.md has no section \"## $verb\""; continue; }
  verb_help=$(pack "$verb" --help)
  usage=$(head -n 1 <<<"$verb_help")
  holds_line "$text" "$usage" && check ok || check no "## $verb does not show its usage line: $usage"
  listed=$(help_options <<<"$verb_help")
  [ -n "$listed" ] || check no "$verb --help lists no options: $verb_help"
  documented=$(table_options <<<"$text")
  # --help and --version are on every verb and stand once, in the usage
  # lines at the top (checked above).
  for option in $(grep -vxE -- '--help|--version' <<<"$listed"); do
    holds_line "$documented" "$option" && check ok || check no "## $verb does not name $option in its option table"
  done
  for option in $documented; do
    holds_line "$listed" "$option" && check ok || check no "## $verb names $option, which $verb --help does not list"
  done
done

# GitHub's fragment of a heading: lower case, punctuation dropped, blanks as
# hyphens.
slugs() {
  awk '/^```/ { fenced = !fenced; next } !fenced && /^#+ / { sub(/^#+ /, ""); print }' "$1" |
    tr 'A-Z' 'a-z' | sed -e 's/[^a-z0-9 _-]//g' -e 's/ /-/g'
}
declare -A headings
for file in "$root"/README.md "$root"/HACKING.md "$root"/docs/*.md "$root"/bench/README.md; do
  name=${file#"$root"/}
  links=$(grep -oP '\]\(\K[^)]+(?=\))' "$file" || true)
  [ -n "$links" ] || continue
  while IFS= read -r link; do
    case "$link" in http://* | https://* | mailto:*) continue ;; esac
    path=${link%%#*} fragment=""
    [ "$path" = "$link" ] || fragment=${link#*#}
    target=$file
    [ -z "$path" ] || target=$(dirname "$file")/$path
    [ -e "$target" ] || { check no "$name links to $link: no such file"; continue; }
    if [ -n "$fragment" ]; then
      [ -n "${headings[$target]:-}" ] || headings[$target]=$(slugs "$target")
      holds_line "${headings[$target]}" "$fragment" && check ok || check no "$name links to $link: no such heading"
    else
      check ok
    fi
  done <<<"$links"
done

examples_script=$(dirname "$0")/docs_examples.py
if [ -n "$runner" ]; then
  skip "the docs' examples run with the native build: they show Linux paths"
else
  # The runner itself, on a page whose every example is wrong once: the
  # output, a JSON field (`ignored` is missing), an exit status. A runner
  # that passes these passes anything.
  fixture=$(mktemp -d)
  trap 'rm -rf "$fixture"' EXIT
  mkdir -p "$fixture/docs" "$fixture/examples"
  cp -r "$root/examples/Content" "$fixture/examples/"
  cat >"$fixture/README.md" <<'PAGE'
```
$ quorvel-pack verify nowhere.dat   # exit 2
quorvel-pack: cannot read nowhere.dat: no such file
```

```
$ quorvel-pack build --json "$HOME/Content/sound/splash.wav"
{"packages":[
{"source":"/home/me/Content/sound/splash.wav","package":"sound_splash.dat","outcome":"complete",
 "status":"Created package sound_splash.dat","files":1,"bytes":16,"leftOut":[],"exitCode":0}
],"complete":1,"incomplete":0,"failed":0,"exitCode":0,"error":null}
```

```sh
quorvel-pack list sound_splash.dat
```
PAGE
  verdict=$(python3 "$examples_script" "$exe" "$fixture" 2>&1) && code=0 || code=$?
  [ "$code" = 1 ] && [[ "$verdict" == *"docs_examples: 0 passed, 0 not run, 3 failed"* ]] && check ok ||
    check no "docs_examples.py does not fail three wrong examples: exit $code, $verdict"
  python3 "$examples_script" "$exe" "$root" && check ok ||
    check no "a command example of the docs does not print what the text shows"
fi

smoke_summary "docs_smoke"
