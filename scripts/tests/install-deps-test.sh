#!/usr/bin/env bash
# The set-up script against machines made of fake dpkg-query and apt tools: which needs it puts to
# apt, that apt is told to remove nothing, that an installed alternative serves (fuse3 with sshfs,
# a desktop's full LibreOffice), that a need with a version is met only by a version it accepts,
# that the programs' set-up leaves out what only the tests need, that a removal apt would make
# stops it with the packages named and nothing installed, and that a user without sudo, or whom
# sudo refuses, is told what to run as root with nothing changed.
set -uo pipefail

script=$(cd "$(dirname "$0")/.." && pwd)/install-deps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The fake tools read the machine from $FAKE: `installed` holds one package a line as
# "name|provides|clashes|version" (comma-separated lists; the version 1.0 when left out), `trial` what apt's simulation prints and
# `candidate-clashes` "name|clashes" of packages apt would install; `apt.log` gets each apt call,
# its arguments each ended by a tab.
mkdir -p "$work/bin"
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
format= package=
for arg in "$@"; do
  case $arg in
    -W) ;;
    -f=*) format=${arg#-f=} ;;
    -f) ;;
    *) if [ -z "$format" ] && [ "${prev:-}" = -f ]; then format=$arg; else package=$arg; fi ;;
  esac
  prev=$arg
done
found=1
while IFS='|' read -r name provides clashes version; do
  [ -n "$name" ] || continue
  if [ -n "$package" ] && [ "$package" != "$name" ]; then continue; fi
  found=0
  out=$format
  out=${out//'${db:Status-Status}'/installed}
  out=${out//'${Status}'/install ok installed}
  out=${out//'${Package}'/$name}
  out=${out//'${Version}'/${version:-1.0}}
  out=${out//'${Provides}'/$provides}
  out=${out//'${Conflicts}'/$clashes}
  out=${out//'${Breaks}'/}
  printf '%b' "$out"
done <"$FAKE/installed"
[ -z "$package" ] || exit $found
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
{ printf '%s\t' "$@"; echo; } >>"$FAKE/apt.log"
for arg in "$@"; do
  if [ "$arg" = -s ]; then
    cat "$FAKE/trial" 2>/dev/null
  fi
done
exit 0
FAKE
cat >"$work/bin/apt-cache" <<'FAKE'
#!/usr/bin/env bash
package=${!#}
grep "^$package|" "$FAKE/candidate-clashes" 2>/dev/null | cut -d'|' -f2 | sed 's/^/Breaks: /'
exit 0
FAKE
printf '#!/usr/bin/env bash\nwhile [[ ${1:-} == -* ]]; do shift; done\n[ $# -eq 0 ] || exec "$@"\n' >"$work/bin/sudo"
chmod +x "$work/bin/"*

# Runs the script on the machine in folder $1 with the remaining arguments; its output goes to
# $1/out, its exit code to $1/rc.
run_on() {
  local machine=$1
  shift
  : >"$machine/apt.log"
  FAKE=$machine PATH="$work/bin:$PATH" bash "$script" "$@" >"$machine/out" 2>&1
  echo $? >"$machine/rc"
}

# The needs the script puts to apt on a machine with nothing installed, one a line.
needs_of() {
  local machine="$work/empty$*"
  mkdir -p "$machine"
  : >"$machine/installed"
  run_on "$machine" "$@"
  real_installs "$machine" | tail -1 | tr '\t' '\n' | sed '1,/^--no-install-recommends$/d; /^$/d'
}

# What the script asked apt to install or satisfy for real (not as a trial) on that machine.
real_installs() {
  grep -P '^(install|satisfy)\t' "$1/apt.log" | grep -vP '\t-s\t' || true
}

# A machine with the first alternative of each listed need installed (in the version it names),
# and then the lines given.
machine_with() {
  local machine="$work/$1" needs=$2 version
  shift 2
  mkdir -p "$machine"
  : >"$machine/installed"
  while IFS= read -r need; do
    version=
    if [[ ${need%%|*} =~ \(\>=\ *([^\)]*)\) ]]; then
      version=${BASH_REMATCH[1]}
    fi
    [ -n "$need" ] && echo "${need%% *}|||$version" >>"$machine/installed"
  done <<<"$needs"
  for line in "$@"; do
    echo "$line" >>"$machine/installed"
  done
}

program_needs=$(needs_of)
all_needs=$(needs_of --tests)
[ -n "$program_needs" ] || fail "no needs are put to apt on an empty machine"
grep -qx 'cmake (>= 3.25)' <<<"$program_needs" || fail "cmake is no need of the programs' set-up"
# Whatever the tests alone need, the programs' set-up leaves out.
for test_only in xvfb espeak-ng fusefat clang-format pulseaudio rsync; do
  grep -q "^$test_only\b" <<<"$program_needs" && fail "$test_only is asked for by the programs' set-up"
  grep -q "^$test_only\b" <<<"$all_needs" || fail "$test_only is not asked for by the tests' set-up"
done
for test_only in python3 clang libclang-rt-dev; do
  grep -qx "$test_only" <<<"$all_needs" || fail "$test_only is not asked for by the tests' set-up"
done
grep -qx 'fuse3 | fuse' <<<"$all_needs" || fail "the FUSE tools are not asked for as 'fuse3 | fuse'"
grep -qx 'fuse' <<<"$all_needs" && fail "fuse alone is asked for"
for apt_call in "$work"/empty*/apt.log; do
  while IFS= read -r line; do
    case $line in
      update*) ;;
      *$'\t-s\t'*) ;;
      *) [[ $line == *--no-remove* ]] || fail "apt is not told to remove nothing: $line" ;;
    esac
  done <"$apt_call"
done

# Machines whose installed packages meet every need: nothing is put to apt.
machine_with sshfs "$(grep -vE '^(fuse3 \| fuse|fuse)$' <<<"$all_needs")"
# fuse3 as Debian 12 has it, with sshfs, which needs it; fusefat is served by fuse3.
echo 'fuse3|fuse (= 3.14.0-4)|fuse' >>"$work/sshfs/installed"
echo 'sshfs||fuse (<< 3)' >>"$work/sshfs/installed"
sed -i '/^$/d; s/^\([^|]*\)$/\1||/' "$work/sshfs/installed"
machine_with office "$(grep -v '^libreoffice' <<<"$all_needs")" \
  'libreoffice-writer||libreoffice-writer-nogui' 'libreoffice-calc||libreoffice-calc-nogui' \
  'libreoffice-impress||libreoffice-impress-nogui'
sed -i '/^$/d; s/^\([^|]*\)$/\1||/' "$work/office/installed"
machine_with programs "$program_needs"

for each in 'sshfs --tests' 'office --tests' 'programs'; do
  read -r machine args <<<"$each"
  run_on "$work/$machine" $args
  [ "$(cat "$work/$machine/rc")" = 0 ] || fail "$each: the set-up failed: $(cat "$work/$machine/out")"
  [ -s "$work/$machine/apt.log" ] && fail "$each: apt was asked although every need is met: $(cat "$work/$machine/apt.log")"
done

# The tests' needs on the machine that has only the programs': only those are put to apt.
run_on "$work/programs" --tests
asked=$(real_installs "$work/programs")
for need in xvfb fusefat; do
  grep -qP "\t$need\t" <<<"$asked" || fail "the tests' set-up does not ask for $need: $asked"
done
grep -qP '\tcmake' <<<"$asked" && fail "the tests' set-up asks again for what is there: $asked"

# A need with a version against the versions a machine has: the installed cmake line (as dpkg-query
# shows it) and whether the need "cmake (>= 3.25)" is met; --check lists what is not.
version_cases=(
  'cmake|||3.25.1|met'
  'cmake|||3.25|met'
  'cmake|||3.25~rc1|unmet'
  'cmake|||3.18.4-2|unmet'
  'cmake-newer|cmake (= 3.27.0)||1.0|met'
  'cmake-other|cmake||1.0|unmet'
  'cmake-older|cmake (= 3.20)||1.0|unmet'
)
for case in "${version_cases[@]}"; do
  installed=${case%|*}
  expected=${case##*|}
  machine_with versions "$(grep -v '^cmake' <<<"$program_needs")" "$installed"
  run_on "$work/versions" --check
  listed=$(cat "$work/versions/out")
  if [ $expected = met ]; then
    [ -z "$listed" ] && [ "$(cat "$work/versions/rc")" = 0 ] ||
      fail "$installed: cmake (>= 3.25) is not counted as met: $listed"
  else
    [ "$listed" = 'cmake (>= 3.25)' ] && [ "$(cat "$work/versions/rc")" = 1 ] ||
      fail "$installed: cmake (>= 3.25) is counted as met or others listed: $listed"
  fi
  [ -s "$work/versions/apt.log" ] && fail "$installed: --check asked apt: $(cat "$work/versions/apt.log")"
done
# An old version is put to apt with the need as written.
machine_with old-cmake "$(grep -v '^cmake' <<<"$program_needs")" 'cmake|||3.18.4-2'
run_on "$work/old-cmake"
real_installs "$work/old-cmake" | grep -qP '\tcmake \(>= 3.25\)\t' ||
  fail "an old cmake is not put to apt as 'cmake (>= 3.25)': $(cat "$work/old-cmake/apt.log")"

# A user who is not root, on a machine without sudo or whose sudo refuses (a password asked where
# there is no terminal, a user not in sudoers): the set-up says what to run as root and changes
# nothing (apt is not called at all, sudo is asked to run nothing). Where sudo serves without a
# password, apt is asked through it. The machine's tools are those the script uses.
mkdir -p "$work/user-bin"
for tool in bash awk sed tr grep cat cut tail dpkg env true; do
  ln -sf "$(type -P "$tool")" "$work/user-bin/$tool"
done
ln -sf "$work/bin/dpkg-query" "$work/bin/apt-get" "$work/bin/apt-cache" "$work/user-bin/"
printf '#!/usr/bin/env bash\necho 1000\n' >"$work/user-bin/id"
chmod +x "$work/user-bin/id"
# Each fake sudo logs what it is asked to $FAKE/sudo.log.
mkdir -p "$work/sudo"
cat >"$work/sudo/no-terminal" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/sudo.log"
case $1 in
  -n) echo "sudo: a password is required" >&2 ;;
  *) echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2 ;;
esac
exit 1
FAKE
cat >"$work/sudo/not-in-sudoers" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/sudo.log"
echo "user is not in the sudoers file.  This incident will be reported." >&2
exit 1
FAKE
cat >"$work/sudo/allowed" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$FAKE/sudo.log"
while [[ ${1:-} == -* ]]; do shift; done
[ $# -eq 0 ] || exec "$@"
FAKE
chmod +x "$work/sudo/"*
sudo_cases=(
  'absent|refused|no sudo'
  'no-terminal|refused|a password is required'
  'not-in-sudoers|refused|not in the sudoers file'
  'allowed|installs|'
)
for case in "${sudo_cases[@]}"; do
  IFS='|' read -r kind expected words <<<"$case"
  rm -f "$work/user-bin/sudo"
  [ $kind = absent ] || ln -sf "$work/sudo/$kind" "$work/user-bin/sudo"
  machine_with "user-$kind" "$(grep -v '^cmake' <<<"$program_needs")"
  machine="$work/user-$kind"
  : >"$machine/apt.log"
  : >"$machine/sudo.log"
  FAKE="$machine" PATH="$work/user-bin" "$work/user-bin/bash" "$script" >"$machine/out" 2>&1 </dev/null
  rc=$?
  out=$(cat "$machine/out")
  grep -q 'command not found' <<<"$out" && fail "sudo $kind: $out"
  if [ $expected = installs ]; then
    [ $rc = 0 ] || fail "sudo $kind: the set-up ends with $rc: $out"
    real_installs "$machine" | grep -qP '\tcmake \(>= 3.25\)\t' ||
      fail "sudo $kind: apt is not asked for cmake: $(cat "$machine/apt.log")"
    grep -q '^apt-get satisfy' "$machine/sudo.log" ||
      fail "sudo $kind: apt is not run through sudo: $(cat "$machine/sudo.log")"
    continue
  fi
  [ $rc != 0 ] && [ $rc != 127 ] || fail "sudo $kind: the set-up ends with $rc: $out"
  grep -q 'as root' <<<"$out" && grep -q "apt-get satisfy .*'cmake (>= 3.25)'" <<<"$out" ||
    fail "sudo $kind: the user is not told what to run as root: $out"
  grep -q "$words" <<<"$out" || fail "sudo $kind: the reason ($words) is not said: $out"
  grep -q 'Nothing was changed' <<<"$out" || fail "sudo $kind: the user is not told that nothing changed: $out"
  grep -q 'Installing what is missing' <<<"$out" && fail "sudo $kind: an install is announced: $out"
  [ -s "$machine/apt.log" ] && fail "sudo $kind: apt was asked: $(cat "$machine/apt.log")"
  grep -q apt "$machine/sudo.log" && fail "sudo $kind: sudo was asked to run apt: $(cat "$machine/sudo.log")"
done
rm -f "$work/user-bin/sudo"

# A need apt could meet only by removing a package: the set-up stops and says which and why.
machine_with clash "$(grep -v '^clang-format$' <<<"$all_needs")" 'editor-tools||'
sed -i '/^$/d; s/^\([^|]*\)$/\1||/' "$work/clash/installed"
printf 'Remv editor-tools [1.0]\nInst clang-format (1:14.0-55.7 Debian:12/stable [amd64])\n' >"$work/clash/trial"
echo 'clang-format|editor-tools' >"$work/clash/candidate-clashes"
run_on "$work/clash" --tests
[ "$(cat "$work/clash/rc")" != 0 ] || fail "a removal does not stop the set-up"
grep -q 'editor-tools clashes with clang-format' "$work/clash/out" ||
  fail "the removed package and its reason are not named: $(cat "$work/clash/out")"
[ -z "$(real_installs "$work/clash")" ] || fail "apt installed although it would remove a package: $(real_installs "$work/clash")"

if [ $failures -ne 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "install-deps: every case passed"
