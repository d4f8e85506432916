#!/usr/bin/env bash
# Runs one automation script with an empty settings folder of its own.
# usage: run-script.sh RIDGEFLIP SCRIPT DATA_DIR [extra options...]
set -u
exe=$1 script=$2 data=$3
shift 3
rm -rf "$data" && mkdir -p "$data"
extra=()
# A script may ask for options in a first-line comment: "# options: --render"
first=$(head -n 1 "$script")
case "$first" in
  "# options:"*) read -r -a extra <<<"${first#\# options:}" ;;
esac
exec "$exe" --headless --script "$script" --data-dir "$data" "${extra[@]}" "$@"
