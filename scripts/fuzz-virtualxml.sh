#!/usr/bin/env bash
# Builds the fuzz target of VirtualXML.dll's check with clang's libFuzzer
# (address and undefined-behaviour sanitizers), makes its seeds from
# certificates and keys made by the openssl command, and runs it for the given
# seconds.
# Usage: scripts/fuzz-virtualxml.sh [seconds]   (default 60)
# Crashing inputs are left in build-fuzz/virtualxml/artifacts/.
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/build-fuzz/virtualxml"
fx="$out/fixtures"
mkdir -p "$out/seeds" "$out/corpus" "$out/artifacts" "$fx"
bin="$(bash "$root/scripts/fuzz-build.sh" virtualxml_seeds virtualxml_fuzz)"

pw=clave123
ssl() { openssl "$@" >/dev/null 2>&1; }
printf '[req]\ndistinguished_name=dn\nstring_mask=utf8only\n[dn]\n' > "$fx/utf8.cnf"
printf '[req]\ndistinguished_name=dn\nstring_mask=pkix\n[dn]\n' > "$fx/pkix.cnf"
ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$fx/a.pem"
ssl genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:1024 -out "$fx/b.pem"
ssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$fx/ec.pem"
ssl req -new -x509 -key "$fx/a.pem" -utf8 -config "$fx/utf8.cnf" -days 30 -outform DER -out "$fx/a.cer" \
  -subj '/CN=EMPRESA PRUEBA/x500UniqueIdentifier=AAA010101AAA \/ REPR010101AB1/serialNumber=AAA010101AAA'
ssl req -new -x509 -key "$fx/ec.pem" -utf8 -config "$fx/pkix.cnf" -days 30 -outform DER -out "$fx/ec.cer" \
  -subj "/CN=EMPRESA EC/x500UniqueIdentifier=A$(printf '\xc3\x91')&010101AB1"
ssl pkcs8 -topk8 -in "$fx/a.pem" -outform DER -v2 aes256 -passout "pass:$pw" -out "$fx/a.key"
ssl pkcs8 -topk8 -in "$fx/b.pem" -outform DER -v2 aes256 -passout "pass:$pw" -out "$fx/b.key"
ssl pkcs8 -topk8 -in "$fx/ec.pem" -outform DER -v2 aes256 -passout "pass:$pw" -out "$fx/ec.key"
ssl pkcs8 -topk8 -in "$fx/a.pem" -outform DER -v1 PBE-SHA1-RC2-40 -provider legacy -provider default \
  -passout "pass:$pw" -out "$fx/a-rc2.key"
ssl pkcs8 -topk8 -in "$fx/a.pem" -outform DER -v2 des3 -v2prf hmacWithSHA1 -passout "pass:$pw" -out "$fx/a-des3.key"
ssl pkcs8 -topk8 -in "$fx/a.pem" -outform DER -nocrypt -out "$fx/a-plain.key"

seed() { "$bin/virtualxml_seeds" "$out/seeds/$1" "$fx/$2" "$fx/$3" "$4" "$5"; }
seed rsa a.cer a.key AAA010101AAA "$pw"
seed ec ec.cer ec.key "$(printf 'a\xf1&010101ab1')" "$pw"
seed rc2 a.cer a-rc2.key aaa010101aaa "$pw"
seed des3 a.cer a-des3.key AAA010101AAA "$pw"
seed other a.cer b.key AAA010101AAA "$pw"
seed kinds a.cer ec.key AAA010101AAA "$pw"
seed plain ec.cer a-plain.key AAA010101AAA "$pw"
seed wrong a.cer a.key REPR010101AB1 otra

cd "$out"
exec "$bin/virtualxml_fuzz" -max_total_time="$seconds" -max_len=4096 -timeout=10 -print_final_stats=1 \
  -artifact_prefix="$out/artifacts/" "$out/corpus" "$out/seeds"
