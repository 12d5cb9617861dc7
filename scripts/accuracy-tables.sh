#!/usr/bin/env bash
# Rebuilds the README's accuracy tables: builds fptz, runs `fptz simulate`
# with the sweep the README documents (the grid, its extras and the real
# scenes) and then with real lens shapes (the integrator's starting
# settings) beside the library's own, and replaces the text between the
# accuracy-tables markers in README.md. Also writes the plot and the CSVs
# to docs/. The numbers depend on the seed only, not on the thread count.
# About 8 minutes on 8 threads (52 CPU minutes; the real scenes 2 of them).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
. "$here/scripts/lib/fptz-build.sh"
args=(simulate --seed 1 --installations 200 --targets 100 --flagging 100 --markdown
      --csv "$here/docs/accuracy.csv" --svg "$here/docs/accuracy.svg")
lens_args=(simulate --seed 1 --installations 200 --targets 100 --pairs 8,12,20 --noise 2
           --offsets 0,1 --no-extras --lens own,barrel,wave,division,equidistant,equisolid,stereographic
           --markdown --csv "$here/docs/accuracy-lenses.csv")
shown="\`fptz ${args[*]//$here\//}\`, then \`fptz ${lens_args[*]//$here\//}\`"
# FPTZ_SIM_THREADS limits the threads; the numbers stay the same.
threads=(${FPTZ_SIM_THREADS:+--threads "$FPTZ_SIM_THREADS"})
mkdir -p "$here/docs"
tables=$(mktemp)
trap 'rm -f "$tables" "$tables.lenses" "$tables.readme"' EXIT
"$fptz" "${args[@]}" ${threads[@]+"${threads[@]}"} >"$tables"
"$fptz" "${lens_args[@]}" ${threads[@]+"${threads[@]}"} >"$tables.lenses"
cat "$tables.lenses" >>"$tables"
begin='<!-- accuracy-tables: begin -->'
end='<!-- accuracy-tables: end -->'
grep -qF "$begin" "$here/README.md" && grep -qF "$end" "$here/README.md" || {
  echo "accuracy-tables.sh: README.md lacks the markers $begin / $end" >&2
  exit 2
}
awk -v begin="$begin" -v end="$end" -v tables="$tables" -v cmd="$shown" '
  $0 == begin {
    print
    print ""
    print "Made by `scripts/accuracy-tables.sh` (" cmd "); do not edit by hand."
    print ""
    while ((getline line < tables) > 0) print line
    skip = 1
    next
  }
  $0 == end { skip = 0 }
  !skip { print }
' "$here/README.md" >"$tables.readme"
mv "$tables.readme" "$here/README.md"
echo "README.md accuracy tables rewritten; plot in docs/accuracy.svg"
