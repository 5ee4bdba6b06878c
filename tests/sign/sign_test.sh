#!/usr/bin/env bash
# One case of scripts/sign on copies of the built binaries, with a throwaway self-signed
# code-signing certificate made in WORK:
#   sign_test.sh CASE WORK SIGN_SCRIPT DLL EXE [DLL...]
#   verify                 both binaries signed in one call; each verifies, SHA-256, mode kept
#   resign_pkcs12          a PKCS#12 file and its password file named by the environment;
#                          signing a signed file again leaves one signature that verifies
#   tampered               a code byte changed after signing fails verification on the digest
#   no_certificate         no certificate: one line on stderr, exit 2, the file untouched
#   missing_file           one missing file: one line, exit 2, and no file signed
#   failure_keeps_file     a wrong key password: one line, exit 1, the file untouched and no
#                          temporary file left beside it
#   timestamp_unreachable  a timestamp server that refuses the connection fails the signing
#                          (exit 1) and leaves the file untouched, rather than unstamped
#   unusable_file          a file that cannot be read or written, or whose folder cannot take
#                          the temporary file: one line naming it, exit 2, and no file signed
#   folder                 a folder laid out as the SDK archive (every DLL given, the demo, one
#                          binary in a subfolder with its extension in capitals): each binary in
#                          it is signed and verifies, the other files are left as they were; a
#                          folder without a binary: one line, exit 2
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
case_name=$1 work=$2 sign=$3 dll=$4 exe=$5
more_dlls=("${@:6}")
unset "${!VSN_SIGN_@}"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

make_certificate() {
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vexa-Sensor-Native test signer" \
    -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem 2>/dev/null
}

verify() {
  osslsigncode verify -CAfile cert.pem -in "$1" >"$1.verify" 2>&1
}

# The file offset of the .text section's raw data, from the PE headers (little-endian fields).
text_offset() {
  local file=$1
  field() { od -An -tu"$2" -j "$1" -N"$2" "$file" | tr -d ' '; }
  local pe count optional table index
  pe=$(field 60 4)
  count=$(field $((pe + 6)) 2)
  optional=$(field $((pe + 20)) 2)
  table=$((pe + 24 + optional))
  for ((index = 0; index < count; ++index)); do
    if [[ $(head -c $((table + 40 * index + 8)) "$file" | tail -c 8 | tr -d '\0') == .text ]]; then
      field $((table + 40 * index + 20)) 4
      return
    fi
  done
  echo "no .text section in $file" >&2
  exit 1
}

# Runs scripts/sign, keeping its exit status, standard output and standard error.
run_sign() {
  status=0
  "$sign" "$@" >sign.out 2>sign.err || status=$?
}

cp "$dll" library.dll
cp "$exe" demo.exe
cp library.dll unsigned.dll

case $case_name in
  verify)
    make_certificate
    chmod 750 demo.exe
    run_sign --cert cert.pem --key key.pem library.dll demo.exe
    check '((status == 0))'
    for file in library.dll demo.exe; do
      check "verify $file"
      check "grep -q 'Message digest algorithm *: SHA256' $file.verify"
      check "grep -q 'Text description: Vexa-Sensor-Native' $file.verify"
    done
    check '[[ $(stat -c %a demo.exe) == 750 ]]'
    check '[[ -z $(find . -name "*.signing.*") ]]'
    ;;
  resign_pkcs12)
    make_certificate
    printf 'throwaway-password\n' >pass.txt
    openssl pkcs12 -export -in cert.pem -inkey key.pem -passout file:pass.txt -out signer.p12
    export VSN_SIGN_PKCS12=signer.p12 VSN_SIGN_PASS_FILE=pass.txt
    run_sign library.dll
    check '((status == 0)) && verify library.dll'
    run_sign library.dll
    check '((status == 0)) && verify library.dll'
    check "grep -q 'Number of verified signatures: 1' library.dll.verify"
    check '! grep -q throwaway-password sign.out sign.err'
    ;;
  tampered)
    # The Authenticode digest covers the whole image but the checksum, the certificate table
    # and its directory entry, so one changed code byte is a digest mismatch. Bytes appended
    # after the signature fail too, but outside the digest: osslsigncode 2.5 calls the file
    # corrupt and 2.9 finds no signature, so they would not show that the digest is checked.
    make_certificate
    run_sign --cert cert.pem --key key.pem library.dll
    check '((status == 0)) && verify library.dll'
    cp library.dll signed.dll
    text=$(text_offset library.dll)
    offset=$((text + 64))
    byte=$(od -An -tu1 -j "$offset" -N1 library.dll | tr -d ' ')
    printf "\\$(printf %03o $((byte ^ 0x01)))" | dd of=library.dll bs=1 seek="$offset" conv=notrunc status=none
    check '[[ $(cmp -l library.dll signed.dll | wc -l) == 1 ]]'
    check '! verify library.dll'
    check "grep -q 'Calculated message digest.*MISMATCH' library.dll.verify"
    ;;
  no_certificate)
    run_sign library.dll
    check '((status == 2))'
    check '[[ $(wc -l <sign.err) == 1 && ! -s sign.out ]]'
    check "grep -q '^scripts/sign: no certificate' sign.err"
    check 'cmp -s library.dll unsigned.dll'
    ;;
  missing_file)
    make_certificate
    run_sign --cert cert.pem --key key.pem library.dll missing.dll
    check '((status == 2))'
    check '[[ $(cat sign.err) == "scripts/sign: no such file: missing.dll" ]]'
    check 'cmp -s library.dll unsigned.dll'
    ;;
  failure_keeps_file)
    make_certificate
    printf 'right-password\n' >right.txt
    printf 'wrong-password\n' >wrong.txt
    openssl pkey -in key.pem -aes256 -passout file:right.txt -out encrypted-key.pem
    run_sign --cert cert.pem --key encrypted-key.pem --pass-file wrong.txt library.dll
    check '((status == 1))'
    check '[[ $(wc -l <sign.err) == 1 ]]'
    check "grep -q '^scripts/sign: cannot sign library.dll: ' sign.err"
    check '! grep -q wrong-password sign.out sign.err'
    check 'cmp -s library.dll unsigned.dll'
    check '[[ -z $(find . -name "*.signing.*") ]]'
    # The same key with its right password signs, so the failure above was the password's.
    run_sign --cert cert.pem --key encrypted-key.pem --pass-file right.txt library.dll
    check '((status == 0)) && verify library.dll'
    ;;
  timestamp_unreachable)
    make_certificate
    unset http_proxy HTTP_PROXY all_proxy ALL_PROXY   # straight to the closed local port
    run_sign --cert cert.pem --key key.pem --timestamp http://127.0.0.1:9/ library.dll
    check '((status == 1))'
    check "grep -q '^scripts/sign: cannot sign library.dll: .*127.0.0.1:9' sign.err"
    check 'cmp -s library.dll unsigned.dll'
    ;;
  unusable_file)
    # Each row: the mode of the file that is out of reach and of its folder, and the line. Root
    # reads and writes any file, so as root the rows run as nobody, who owns the rows' files.
    # Each time a file that can be signed comes first, in a folder of its own. The last row,
    # nothing out of reach, signs both files: the others fail for their reason.
    make_certificate
    as_user=()
    if ((EUID == 0)); then
      as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
      chown 65534:65534 cert.pem key.pem
    fi
    index=0
    for row in "200 755|is not readable" "400 755|is not writable" "600 555|cannot be replaced: its folder" \
               "600 755|"; do
      modes=${row%%|*} line=${row#*|} folder=row$((++index)) first=row$index-first/first.dll
      mkdir "$folder" "${first%/*}"
      cp unsigned.dll "$first"
      cp unsigned.dll "$folder/locked.dll"
      ((EUID != 0)) || chown -R 65534:65534 "$folder" "${first%/*}"
      chmod "${modes% *}" "$folder/locked.dll"
      chmod "${modes#* }" "$folder"
      status=0
      "${as_user[@]}" "$sign" --cert cert.pem --key key.pem "$first" "$folder/locked.dll" \
        >sign.out 2>sign.err || status=$?
      chmod 755 "$folder"
      chmod 600 "$folder/locked.dll"
      if [[ -n $line ]]; then
        check '((status == 2)) && [[ $(wc -l <sign.err) == 1 && ! -s sign.out ]]'
        check "grep -q '^scripts/sign: $folder/locked.dll $line' sign.err"
        check "cmp -s $first unsigned.dll && cmp -s $folder/locked.dll unsigned.dll"
        check "[[ -z \$(find $folder ${first%/*} -name '*.signing.*') ]]"
      else
        check '((status == 0))'
        check "verify $first && verify $folder/locked.dll"
      fi
    done
    ;;
  folder)
    make_certificate
    mkdir -p sdk/bin sdk/include sdk/share/doc/nested empty/include
    for file in "$dll" "$exe" "${more_dlls[@]}"; do
      cp "$file" "sdk/bin/${file##*/}"
    done
    cp unsigned.dll sdk/share/doc/nested/PLUGIN.DLL
    printf 'not a binary\n' >sdk/README.txt
    printf '/* header */\n' | tee sdk/include/vexa.h empty/include/vexa.h >/dev/null
    cp -r sdk unsigned-sdk
    run_sign --cert cert.pem --key key.pem sdk
    check '((status == 0))'
    binaries=$(find sdk -type f \( -iname '*.dll' -o -iname '*.exe' \) | wc -l)
    check "((binaries == ${#more_dlls[@]} + 3))"
    check "[[ \$(grep -c '^signed sdk/' sign.out) == $binaries ]]"
    while IFS= read -r -d '' file; do
      check "verify '$file'"
      check "! cmp -s '$file' 'unsigned-$file'"
    done < <(find sdk -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0)
    check 'cmp -s sdk/README.txt unsigned-sdk/README.txt && cmp -s sdk/include/vexa.h unsigned-sdk/include/vexa.h'
    run_sign --cert cert.pem --key key.pem empty
    check '((status == 2))'
    check '[[ $(cat sign.err) == "scripts/sign: no .dll or .exe in empty" && ! -s sign.out ]]'
    ;;
  *)
    echo "unknown case $case_name" >&2
    exit 2
    ;;
esac
echo "sign $case_name: passed"
