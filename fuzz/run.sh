#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs each for SECONDS from its seed corpus; fails on any finding,
# whose input libFuzzer leaves in build-fuzz/findings/.
# usage: fuzz/run.sh SECONDS   (as root on a fresh machine it installs what it needs)
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:?usage: fuzz/run.sh SECONDS}
build="${VX_FUZZ_BUILD_DIR:-$here/build-fuzz}"
jobs=${VX_JOBS:-$(nproc 2>/dev/null || echo 2)}

# libFuzzer's runtime comes with clang's compiler-rt package.
packages=(clang libclang-rt-dev cmake ninja-build)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [[ $(id -u) -eq 0 ]]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "These Debian packages are missing: ${missing[*]} (sudo apt-get install them)" >&2
    exit 1
  fi
fi

cmake -S "$here" -B "$build" -G Ninja -DVX_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ ${CMAKE_CXX_COMPILER_LAUNCHER:+-DCMAKE_CXX_COMPILER_LAUNCHER=$CMAKE_CXX_COMPILER_LAUNCHER} >/dev/null
cmake --build "$build" -j "$jobs"

mkdir -p "$build/findings"
status=0
for target in csv_reader vcard_reader vcard_writer; do
  echo "== fuzz_$target for ${seconds} s"
  # New inputs go to a corpus of the run's own; the seeds in the repo stay as they are.
  work="$build/corpus/$target"
  mkdir -p "$work"
  if ! "$build/fuzz/fuzz_$target" "$work" "$here/fuzz/corpus/$target" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -artifact_prefix="$build/findings/$target-" -print_final_stats=1; then
    echo "fuzz_$target: a finding, kept in $build/findings/" >&2
    status=1
  fi
done
exit $status
