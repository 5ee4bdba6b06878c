#!/usr/bin/env bash
# scripts/release on the built windows tree:
#   release_test.sh RELEASE_SCRIPT WORK VERSION
#   - a dry run (--skip-tests --unsigned) says it is unsigned and prints the archive's path and
#     its SHA-256; the archive holds its root files and SHA256SUMS holds;
#   - signed with a throwaway certificate: every .dll and .exe in the archive verifies, and
#     SHA256SUMS, written again after signing, holds and differs from the unsigned one in the
#     binaries' lines only;
#   - the argument and CHANGELOG checks, one row each, run on a copy of the script in a made-up
#     project: exit 2 and one line, before anything is built.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/check.sh"
release=$1 work=$2 version=$3
name=Vexa-Sensor-Native-$version-win64
unset "${!VSN_SIGN_@}"
export SOURCE_DATE_EPOCH=1773446400 JOBS=${JOBS:-2}
rm -rf "$work"
mkdir -p "$work"
cd "$work"

# Runs scripts/release with the arguments, into WORK/$run; unpacks the archive it made there.
release_into() {
  local run=$1
  shift
  "$release" --skip-tests --work "$work/$run" "$@" >"$run.out" 2>"$run.err"
  check "[[ \$(tail -n 2 $run.out | head -n 1) == '$work/$run/$name.zip' ]]"
  check "[[ \$(tail -n 1 $run.out) == \"SHA-256 \$(sha256sum <$run/$name.zip | cut -d' ' -f1)\" ]]"
  mkdir "$run/unpacked"
  (cd "$run/unpacked" && unzip -q "../$name.zip")
  for file in README.txt LICENSE THIRD-PARTY-NOTICES.txt SHA256SUMS; do
    check "[[ -s $run/unpacked/$name/$file ]]"
  done
  check "(cd $run/unpacked/$name && sha256sum --strict --quiet -c SHA256SUMS)"
  check "grep -q '^## \\[$version\\] - 2026-03-14\$' $run/unpacked/$name/share/doc/VexaSensorNative/CHANGELOG.md ||
         ! grep -q '^## \\[Unreleased\\]' '$(dirname "$release")/../CHANGELOG.md'"
}

release_into unsigned --unsigned
check "grep -q '^== scripts/release: not signed (--unsigned)\$' unsigned.out"
check "grep -q 'tests skipped (--skip-tests)' unsigned.out"

openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=Vexa-Sensor-Native test signer" \
  -addext extendedKeyUsage=codeSigning -keyout key.pem -out cert.pem 2>/dev/null
release_into signed --cert cert.pem --key key.pem
binaries=0
while IFS= read -r -d '' file; do
  check "osslsigncode verify -CAfile cert.pem -in '$file' >/dev/null 2>&1"
  binaries=$((binaries + 1))
done < <(find "signed/unpacked/$name" -type f \( -iname '*.dll' -o -iname '*.exe' \) -print0)
check '((binaries == 4))'
changed=$({ diff <(sort "unsigned/unpacked/$name/SHA256SUMS") <(sort "signed/unpacked/$name/SHA256SUMS") || true; } |
          sed -nE 's/^> [0-9a-f]{64}  //p' | sort | tr '\n' ' ')
check "[[ '$changed' == 'bin/Vexa-Sensor-Native.dll bin/Vexa-Sensor-Receiver.dll bin/Vexa-Sensor-Simulator.dll bin/vexa-sensor-demo.exe ' ]]"

# Rows: the made-up project's version, its CHANGELOG's heading lines (\n between them), the
# arguments, the line expected on standard error.
project=$work/project
mkdir -p "$project/scripts"
cp "$release" "$(dirname "$release")/common.sh" "$project/scripts/"
rows=(
  "2.0.0|## [Unreleased]\n\nVersion 2.0.0.|--unsigned --cert cert.pem|scripts/release: --unsigned and a signer: give one or the other"
  "2.0.0|## [Unreleased]\n\nVersion 2.0.0.||scripts/release: no signer: give --cert FILE --key FILE or --pkcs12 FILE, or --unsigned"
  "2.0.0|## [Unreleased]\n\nVersion 2.0.0.|--bogus|scripts/release: unknown argument '--bogus' (scripts/release --help)"
  "2.0.0|## [Unreleased]\n\nVersion 1.9.0.|--unsigned|scripts/release: CHANGELOG.md has no entry for version 2.0.0 (\"## [2.0.0] - DATE\", or \"## [Unreleased]\" then \"Version 2.0.0.\")"
  "2.0.0|## [Unreleased]\n\n## [1.9.0] - 2026-01-02|--unsigned --skip-tests|scripts/release: CHANGELOG.md has no entry for version 2.0.0 (\"## [2.0.0] - DATE\", or \"## [Unreleased]\" then \"Version 2.0.0.\")"
  "2.0.0|## [2.0.0]|--unsigned|scripts/release: CHANGELOG.md has no entry for version 2.0.0 (\"## [2.0.0] - DATE\", or \"## [Unreleased]\" then \"Version 2.0.0.\")"
)
for row in "${rows[@]}"; do
  IFS='|' read -r row_version headings arguments line <<<"$row"
  printf 'project(VexaSensorNative VERSION %s LANGUAGES C CXX)\n' "$row_version" >"$project/CMakeLists.txt"
  printf '# Changelog\n\n%b\n\n### Added\n- something\n' "$headings" >"$project/CHANGELOG.md"
  status=0
  # shellcheck disable=SC2086 # the row's arguments, split as a shell would
  "$project/scripts/release" $arguments >row.out 2>row.err || status=$?
  check "((status == 2)) && [[ ! -s row.out && \$(cat row.err) == '${line//\'/\'\\\'\'}' ]]"
done
echo "sdk_release_dry_run: passed"
