#!/usr/bin/env bash
# Update benchmark: a package of about 100 MB (thousands of small files and
# one large one) extracted by the launcher's extractor against the unzip
# command, and downloaded from a loopback HTTPS server by the launcher's
# download against the curl command. Runs are interleaved; medians and
# ratios are reported (goals: at most 1.2 each). The download puts the
# package on the disk before it gives it its name, which curl does not: the
# download is also compared with curl followed by a sync of its file.
# Usage: bench/update.sh [runs]   (default 7)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-7}"
bash scripts/build.sh >/dev/null
work="$(mktemp -d /tmp/tarvelon-bench-update-XXXXXX)"
server=""
trap '[ -n "$server" ] && kill "$server" 2>/dev/null; rm -rf "$work"' EXIT
export TARVELON_DRIVE="$work"

# The package: one large file and about 3000 small ones in a folder.
mkdir -p "$work/src/datos"
head -c 52M /dev/urandom | base64 -w 0 > "$work/src/GRANDE.DAT"
head -c 46M /dev/urandom | base64 -w 76 | (cd "$work/src/datos" && split -b 20k -a 4 -d - parte)
(cd "$work/src" && zip -q -r "$work/PAQUETE.ZIP" GRANDE.DAT datos)
size=$(stat -c %s "$work/PAQUETE.ZIP")
files=$(unzip -Z1 "$work/PAQUETE.ZIP" | wc -l)

# A CA and a certificate for 127.0.0.1, and the openssl command as the web server.
ec="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $ec -keyout "$work/ca.key" -out "$work/ca.pem" -days 2 -subj '/CN=Bench CA' \
  -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign 2>/dev/null
openssl req $ec -keyout "$work/server.key" -out "$work/server.csr" -subj /CN=127.0.0.1 2>/dev/null
printf 'subjectAltName=IP:127.0.0.1\n' > "$work/server.ext"
openssl x509 -req -in "$work/server.csr" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial \
  -out "$work/server.pem" -days 2 -extfile "$work/server.ext" 2>/dev/null
port=$(( 20000 + RANDOM % 20000 ))
(cd "$work" && exec openssl s_server -quiet -WWW -accept "127.0.0.1:$port" \
  -cert server.pem -key server.key >/dev/null 2>&1) &
server=$!
export TARVELON_CA_FILE="$work/ca.pem"
url="https://127.0.0.1:$port/PAQUETE.ZIP"
for _ in $(seq 50); do curl -s --cacert "$work/ca.pem" -o /dev/null "$url" && break; sleep 0.1; done

ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }; e=$(date +%s%N); echo $(( (e - s) / 1000 )); }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out/datos"; sync; }

curl_sync() { curl -s -f --cacert "$work/ca.pem" -o "$work/baja.zip" "$url" && sync "$work/baja.zip"; }

: > "$work/x.txt"; : > "$work/u.txt"; : > "$work/d.txt"; : > "$work/c.txt"; : > "$work/s.txt"
for _ in $(seq "$runs"); do
  fresh; ms ./build/bench/bench_extract "$work/PAQUETE.ZIP" "$work/out" >> "$work/x.txt"
  fresh; ms unzip -q -o "$work/PAQUETE.ZIP" -d "$work/out" >> "$work/u.txt"
  rm -f "$work/baja.zip"; ms ./build/bench/bench_download "$url" "$work/baja.zip" >> "$work/d.txt"
  cmp -s "$work/baja.zip" "$work/PAQUETE.ZIP" || { echo "download differs" >&2; exit 1; }
  rm -f "$work/baja.zip"; ms curl -s -f --cacert "$work/ca.pem" -o "$work/baja.zip" "$url" >> "$work/c.txt"
  rm -f "$work/baja.zip"; ms curl_sync >> "$work/s.txt"
done
x=$(median < "$work/x.txt"); u=$(median < "$work/u.txt")
d=$(median < "$work/d.txt"); c=$(median < "$work/c.txt"); cs=$(median < "$work/s.txt")
awk -v x="$x" -v u="$u" -v d="$d" -v c="$c" -v cs="$cs" -v size="$size" -v files="$files" -v runs="$runs" 'BEGIN {
  printf "package: %.1f MB, %d members; %d interleaved runs each\n", size / 1048576, files, runs
  printf "extraction: %.1f ms (median), unzip %.1f ms, ratio %.2f (goal: at most 1.2)\n", x / 1000, u / 1000, x / u
  printf "download:   %.1f ms (median), curl  %.1f ms, ratio %.2f (goal: at most 1.2)\n", d / 1000, c / 1000, d / c
  printf "            curl and a sync of its file %.1f ms, ratio %.2f\n", cs / 1000, d / cs }'
