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
# The statements of the model program, and the settings, plots and output files.
printf '%s' 'VARIABLES y, x;
PARAMETERS a = 1, b = 2;
DOUBLE m[5], k[2, 3], i, s;
CONSTANT c = {3};
FOR (i = 0; i < 5; i++) { m[i] = i * a; IF (i == 3) BREAK; ELSE CONTINUE; }
s = 0; WHILE (s < 3) s += 1; DO { k[1, 2] = s--; } WHILE (s > 0);
IF (Obs == 1) PRINTF("%lf %12.5lE %g\n", m[2], k[1, 2], Obs);
i = x > 2 ? SIN(x) : COS(x) ^ 2 + c;
FUNCTION y = a * x + b + 0 * i;
IF (x > 4) RETURN(a * x + b, y);
DATA "data";
' >"$out/statements"
printf '%s1 1\n2 3\n3 5\n4 7.5\n5 9\n6 11:30.5\n' "$sep" >>"$out/statements"
printf '%s' 'TITLE "Settings"; NOECHO; ANGLETYPE = RADIANS; CONFIDENCE 95; COVARIANCE;
VARIABLES y, x;
PARAMETERS a = 1, b = 2;
DOUBLE $OBS, $PREDICTED, $RESIDUAL;
CORRELATE y, x; CONSTRAIN a = 0, 10; SWEEP b = 0, 2, 1; ITERATIONS 5; TOLERANCE 1e-8; DATASKIP 1;
WIDTH 6; PRESOLUTION 300;
FUNCTION y = a * EXP(-b * x);
PLOT TITLE = "p" XLABEL = "x" YLABEL = "y" GRID VALUES NOPAUSE; RPLOT NOPAUSE; NPLOT NOPAUSE;
SPLOT XVAR = x YVAR = y XVAR2 = x YVAR2 = $PREDICTED CONNECT NOMARK2 NOPAUSE PRINT;
OUTPUT TO "out" $OBS, x, y, $PREDICTED, $RESIDUAL; POUTPUT "par";
DATA;
// y x
9.5 0
6 0.5
3.8 1
2.2 1.5
1.4 2
' >"$out/settings"
echo "make_corpus.sh: $((count + 4)) seeds in $out"
