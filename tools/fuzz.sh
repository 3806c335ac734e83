#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang 16 (ASan and UBSan) in their
# own build folder and runs each one briefly, several at once: first on the
# large inputs made below (deep nesting, very long texts), then fuzzing from
# its seed corpus in fuzz/corpus/<target>/ for FUZZ_SECONDS.
# A crash, a leak, a time-out or a sanitizer report fails the run; the input
# that did it is kept under $BUILD_DIR/fuzz-work/crashes/.
#
#   FUZZ_SECONDS (20)  fuzzing time per target
#   FUZZ_JOBS (CMAKE_BUILD_PARALLEL_LEVEL, else nproc)  targets run at once
#   BUILD_DIR (build-fuzz)
#   tools/fuzz.sh [TARGET...]   only these targets
set -euo pipefail
cd "$(dirname "$0")/.."
# Build jobs: CMAKE_BUILD_PARALLEL_LEVEL when set, else one per core.
JOBS=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
bash tools/install.sh

BUILD_DIR=${BUILD_DIR:-build-fuzz}
FUZZ_SECONDS=${FUZZ_SECONDS:-20}
FUZZ_JOBS=${FUZZ_JOBS:-$JOBS}
ROOT=$(pwd)

cmake -S . -B "$BUILD_DIR" -DDUNMOSS_FUZZ=ON -DDUNMOSS_TESTS=OFF -DDUNMOSS_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 >/dev/null
cmake --build "$BUILD_DIR" -j"$JOBS" --target fuzz_all

WORK="$ROOT/$BUILD_DIR/fuzz-work"
rm -rf "$WORK"
mkdir -p "$WORK/big" "$WORK/corpus" "$WORK/crashes" "$WORK/logs"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(cd fuzz/corpus && ls -d fuzz_* | sort)
fi

# ---- large inputs, made here rather than kept in the repository ----
# rep TEXT N: TEXT N times, no separator.
rep() { { yes -- "$1" || true; } | head -n "$2" | tr -d '\n'; }
big() { mkdir -p "$WORK/big/$1"; cat >"$WORK/big/$1/$2"; }
MIB=1048576

{ printf '\0{"thinking_data_super_properties":'; rep '{"a":' 100000; printf 1; rep '}' 100000; printf '}'; } |
  big fuzz_sdk_answer deep_map
{ printf '\1{"loginInfo":{"identityToken":"'; head -c $MIB /dev/zero | tr '\0' A; printf '"}, cut'; } |
  big fuzz_sdk_answer token_1mib
{ printf '\1{"loginInfo":{"identity\\u0054oken":"'; rep '\"x' 300000; } | big fuzz_sdk_answer token_escaped_cut
{ printf '\1'; rep '[' 100000; } | big fuzz_sdk_answer deep_array_cut
# Login answers around the harness's known token (first byte 0xF0 and up): nested
# keys cut short, and the answer encoded twice with a long run of escaped quotes.
{ printf '\360\004\000\000'; rep '{"identityToken":' 50000; } | big fuzz_sdk_answer token_nested_keys_cut
{ printf '\361\001\000\000{"loginInfo":{'; rep '\"' 200000; printf '}}'; } | big fuzz_sdk_answer token_encoded_escaped_quotes

{ rep '<a>' 100000; rep '</a>' 100000; } | big fuzz_xml deep
{ printf '<r v="'; head -c $MIB /dev/zero | tr '\0' x; printf '"/>'; } | big fuzz_xml long_attribute
{ printf '<r>'; rep '<P id="1000" name="a.zip"/>' 40000; printf '</r>'; } | big fuzz_xml wide

{ printf '<ResVersion><AppName>'; rep '<Package id="1000">' 30000; rep '</Package>' 30000; printf '</AppName></ResVersion>'; } |
  big fuzz_launcher_version_list deep
{ printf '<ResVersion><AppName><Package id="1000" name="'; head -c $MIB /dev/zero | tr '\0' n; printf '.zip"/></AppName></ResVersion>'; } |
  big fuzz_launcher_version_list long_name

{ printf '{"code":0,"cfg":'; rep '{"a":' 100000; printf 1; rep '}' 100000; printf '}'; } | big fuzz_launcher_conf deep
{ printf '{"code":0,"cfg":{"LimitResVersion":"'; rep '1.0.0,1010;' 100000; printf '","MaintainContent":"'; rep '\\n<br>' 100000; printf '"}}'; } |
  big fuzz_launcher_conf long_values
{ printf '{"PlatformInfo_update":'; rep '[' 100000; rep ']' 100000; printf '}'; } | big fuzz_launcher_app_store deep
{ printf '{"PlatformInfo_update":['; rep '{"Cps":"","UpdateType":"3","UpdateData":"x"},' 30000; printf '{}]}'; } |
  big fuzz_launcher_app_store long_list
{ printf '1.0.0,'; head -c $MIB /dev/zero | tr '\0' 9; } | big fuzz_launcher_max_res_version long
head -c $MIB /dev/zero | tr '\0' '\377' | big fuzz_launcher_max_res_version invalid_utf8
{ printf '1.0.0,'; head -c $MIB /dev/zero | tr '\0' ,; } | big fuzz_launcher_update_ver long
{ printf 'App='; rep '{0}' 300000; printf '\n'; } | big fuzz_launcher_string_table long_line
{ yes 'UpdateResFail_3=text<br>' || true; } | head -n 100000 | big fuzz_launcher_string_table many_lines

head -c $MIB /dev/zero | tr '\0' '\377' | big fuzz_packed_answer invalid_utf8
{ printf 99; rep '9999' 5000; } | big fuzz_packed_answer long_lengths
rep '{0}' 300000 | big fuzz_composite_format many_items
{ printf '{0:'; head -c 65536 /dev/zero | tr '\0' '#'; printf '}'; } | big fuzz_composite_format long_pattern
{ printf '{0,'; head -c 100000 /dev/zero | tr '\0' 9; printf '}'; } | big fuzz_composite_format long_width
# 400,000 digit placeholders: padding and grouping must stay linear (well under 2 s here).
{ printf '{0:'; head -c 400000 /dev/zero | tr '\0' 0; printf '}'; } | big fuzz_composite_format many_zero_placeholders
{ printf '{0:0'; head -c 400000 /dev/zero | tr '\0' '#'; printf '}'; } | big fuzz_composite_format zero_then_many_hashes
{ printf '{0:#,'; head -c 400000 /dev/zero | tr '\0' 0; printf '.00}'; } | big fuzz_composite_format many_grouped_placeholders

{ printf '{"game_code.ranges":'; rep '[' 100000; rep ']' 100000; printf '}'; } | big fuzz_settings deep
{ printf '{"STR_CONF_URL":"'; head -c $MIB /dev/zero | tr '\0' u; printf '"}'; } | big fuzz_settings long_value
{ printf '{"format":"dunmoss-prefs","version":1,"entries":[{"key":"k","type":"string","value":'; rep '[' 100000; rep ']' 100000; printf '}]}'; } |
  big fuzz_preferences deep
{ printf '{"format":"dunmoss-prefs","version":1,"entries":['; rep '{"key":"k","type":"int","value":1},' 50000; printf '{"key":"dunmossaccountid","type":"string","value":"'; head -c $MIB /dev/zero | tr '\0' v; printf '"}]}'; } |
  big fuzz_preferences long

# Packages made with the zip tool: many entries, a long path.
mkdir -p "$WORK/zipsrc/many" "$WORK/zipsrc/deep"
(cd "$WORK/zipsrc/many" && for i in $(seq 1 2000); do : >"f$i.txt"; done && printf '1.0.0,1010' >Update.ver &&
  zip -q -r "$WORK/many.zip" .)
(cd "$WORK/zipsrc/deep" && d=$(rep 'dd/' 300) && mkdir -p "$d" && printf deep >"$d/f.txt" && zip -q -r "$WORK/deep.zip" .)
big fuzz_fc many_entries <"$WORK/many.zip"
big fuzz_fc deep_path <"$WORK/deep.zip"
{ printf 'PK\3\4'; head -c $MIB /dev/zero; } | big fuzz_packaged zero_body
{ printf 'PK\5\6'; head -c 16 /dev/zero; printf '\377\377'; } | big fuzz_packaged end_record_only
{ cat fuzz/corpus/fuzz_codeload/module; head -c $MIB /dev/zero; } | big fuzz_codeload module_with_tail

# ---- run ----
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
for s in llvm-symbolizer-16 llvm-symbolizer-14 llvm-symbolizer; do
  if command -v "$s" >/dev/null; then export ASAN_SYMBOLIZER_PATH=$(command -v "$s"); break; fi
done

run_one() {
  local t=$1 bin="$ROOT/$BUILD_DIR/fuzz/$1" log="$WORK/logs/$1.log"
  mkdir -p "$WORK/corpus/$t"
  : >"$log"
  local bad=""
  if [ -d "$WORK/big/$t" ]; then
    # One run per input, so each one that fails is named.
    for f in "$WORK/big/$t"/*; do
      echo "== $t: large input $(basename "$f")" >>"$log"
      (cd "$WORK" && "$bin" -timeout=60 -rss_limit_mb=4096 -artifact_prefix="$WORK/crashes/$t-$(basename "$f")-" \
        "$f") >>"$log" 2>&1 || bad="$bad $(basename "$f")"
    done
  fi
  if [ -n "$bad" ]; then
    echo "FAIL $t (large inputs:$bad)"
    return 1
  fi
  echo "== $t: fuzzing ${FUZZ_SECONDS}s" >>"$log"
  if ! (cd "$WORK" && "$bin" -max_total_time="$FUZZ_SECONDS" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$WORK/crashes/$t-" "$WORK/corpus/$t" "$ROOT/fuzz/corpus/$t") >>"$log" 2>&1; then
    echo "FAIL $t"
    return 1
  fi
  echo "ok   $t ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || echo '?') runs)"
}
export -f run_one
export ROOT BUILD_DIR WORK FUZZ_SECONDS
# The harnesses' temporary files (a data folder, a package...) stay in the work folder.
mkdir -p "$WORK/tmp"
export TMPDIR="$WORK/tmp"

set +e
printf '%s\n' "${targets[@]}" | xargs -P "$FUZZ_JOBS" -I{} bash -c 'run_one {}' | tee "$WORK/results.txt"
set -e

failed=$(grep -c '^FAIL' "$WORK/results.txt" || true)
passed=$(grep -c '^ok' "$WORK/results.txt" || true)
if [ "$failed" -gt 0 ]; then
  for t in $(grep '^FAIL' "$WORK/results.txt" | awk '{print $2}'); do
    echo "---- $t: $WORK/logs/$t.log"
    grep -E 'ERROR|SUMMARY|runtime error|Test unit written|fuzz_fc:|Running:' "$WORK/logs/$t.log" | tail -n 12
  done
  ls "$WORK/crashes" 2>/dev/null | sed 's/^/crash input: /'
fi
echo "fuzz: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
