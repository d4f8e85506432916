#!/bin/sh
# Every refused option ends the program at once with its reason, the usage
# and status 2, and writes nothing: not to the data folder it was given, and
# not to the default one (HOME and XDG_DATA_HOME point into a scratch folder).
# usage: bad_options.sh RIDGEFLIP SCRATCH_DIR
exe=$1
scratch=$2
rm -rf "$scratch" && mkdir -p "$scratch/home" || exit 1
export HOME="$scratch/home" XDG_DATA_HOME="$scratch/home/data"
failed=0
# each case: the options, then the reason the program must give
check() {
  want=$1
  shift
  out=$("$exe" --headless --frames 1 "$@" 2>&1)
  rc=$?
  if [ $rc != 2 ] || ! printf '%s\n' "$out" | grep -qF -- "$want" ||
     ! printf '%s\n' "$out" | grep -q '^usage: ridgeflip'; then
    echo "FAILED: ridgeflip $* -> status $rc, expected 2 with \"$want\" and the usage; it said:"
    printf '%s\n' "$out" | head -5
    failed=1
  fi
}
check 'ridgeflip: --data-dir needs a value, not an empty one' --data-dir ''
check 'ridgeflip: --content needs a value, not an empty one' --content ''
check 'ridgeflip: --scene needs a value, not an empty one' --scene ''
check 'ridgeflip: --script needs a value, not an empty one' --script ''
check 'ridgeflip: --level needs a value, not an empty one' --level ''
check 'ridgeflip: --level 99999: a level index is 0..29' --level 99999 --data-dir "$scratch/d"
check 'ridgeflip: --level -1: a level index is 0..29' --level -1 --data-dir "$scratch/d"
check 'ridgeflip: --level NoSuch: not a level index 0..29 nor a template' --level NoSuch --data-dir "$scratch/d"
check 'ridgeflip: --scene NoSuch: no such scene' --scene NoSuch --data-dir "$scratch/d2"
check 'ridgeflip: --width: "wide" is not a whole number' --width wide
check 'ridgeflip: unknown option "--levle"' --levle 3
if [ -e "$scratch/home/data" ] || [ -e "$scratch/d" ]; then
  echo "FAILED: a refused option wrote to a data folder:"; find "$scratch/home/data" "$scratch/d" 2>/dev/null
  failed=1
fi
# The good forms still start.
"$exe" --headless --frames 1 --level 29 --data-dir "$scratch/ok" >/dev/null 2>&1 ||
  { echo "FAILED: --level 29 did not start"; failed=1; }
exit $failed
