#!/usr/bin/env bash
# Writes the fuzz target's seed corpus into the directory given: every
# analysis file of examples/ and tests/fixtures/, each with the data file
# it names after the 0x1E separator (its DATA statement renamed to "data"),
# and a few inputs that use the include file.
set -euo pipefail
out=$1
root="$(cd "$(dirname "$0")/../.." && pwd)"
mkdir -p "$out"
sep=$'\x1e'
count=0
while IFS= read -r -d '' file; do
  dir=$(dirname "$file")
  name=$(grep -a -o -m1 'DATA *"[^"]*"' "$file" | sed 's/DATA *"\(.*\)"/\1/' || true)
  seed="$out/$(basename "$dir")-$(basename "$file" .qvf)"
  if [ -n "$name" ]; then
    [[ "$name" == *.* ]] || name="$name.dat"
    { sed 's/DATA *"[^"]*"/DATA "data"/' "$file"; printf '%s' "$sep"; cat "$dir/$name" 2>/dev/null || true; } >"$seed"
  else
    cp "$file" "$seed"
  fi
  count=$((count + 1))
done < <(find "$root/examples" "$root/tests/fixtures" -name '*.qvf' -type f -print0 | sort -z)
# The include file: a declaration and a model taken from it, and an include of itself.
printf 'VARIABLES y, x;\n#include "inc"\nDATA "data";\n%s1 2\n2 4\n3 7\n4 9\n%sPARAMETERS a = 1, b = 1;\nFUNCTION y = a * x ^ b;\n' \
  "$sep" "$sep" >"$out/include-model"
printf 'PARAMETERS a = 1;\nFUNCTION (a - 3) ^ 2;\n#include "inc"\n%s%s#include "inc"\n' "$sep" "$sep" >"$out/include-itself"
echo "make_corpus.sh: $((count + 2)) seeds in $out"
