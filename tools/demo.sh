#!/usr/bin/env bash
# Builds QX and shows it at work against the simulated Corvantix: a virtual
# cable and a small sample drive in a scratch folder, the simulator serving
# that drive, and QX (switched to English) listing it, sending a PC file to it
# and fetching a file from it.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target qx_program corvantix-sim >/dev/null
bin="$PWD/build/bin"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qx-demo-XXXXXX")
simulator=
cleanup() {
  if [ -n "$simulator" ]; then
    kill "$simulator" 2>/dev/null || true
    wait "$simulator" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT

# The handheld's drive, and a PC folder with a copy of QX.COM in English.
mkdir -p "$scratch/handheld" "$scratch/pc"
printf 'Dear reader,\r\nthis letter lives on the Corvantix.\r\n' > "$scratch/handheld/LETTER.TXT"
printf 'NAME,PHONE\r\nAda,555-0100\r\n' > "$scratch/handheld/PHONES.CSV"
printf 'Notes written on the PC.\r\n' > "$scratch/pc/NOTES.TXT"
cp "$bin/QX.COM" "$scratch/pc/"
cd "$scratch/pc"
./QX.COM /e < /dev/null > /dev/null

export QX_PORT="cable:$scratch/cable"
"$bin/corvantix-sim" serve "$scratch/handheld" --cable "$scratch/cable" > "$scratch/simulator.log" &
simulator=$!

# QX rewrites its status line with carriage returns; a terminal shows the
# final text of each line.
show() {
  echo
  echo "\$ qx $*"
  timeout 60 ./QX.COM "$@" < /dev/null || echo "(exit code $?)"
}
show /l '*.*'
show /t NOTES.TXT
show /r LETTER.TXT
kill "$simulator"
wait "$simulator" 2>/dev/null || true
simulator=
echo
echo "The simulated Corvantix saw:"
sed 's/^/  /' "$scratch/simulator.log"
echo "Its drive now holds: $(cd "$scratch/handheld" && echo *)"
echo "The PC folder received LETTER.TXT: $(head -n 1 LETTER.TXT | tr -d '\r')"
