#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the programs need (./run.sh); with --tests also
# what only the tests need (./test.sh, .ci/run).
#
# It never removes a package of the user's. Each need is written as apt writes a dependency, with
# the alternatives that serve it ("fuse3 | fuse") and, where an older one will not do, the version
# ("cmake (>= 3.25)"): a need counts as met when a package of one of those names is installed in
# such a version, or an installed package provides that name (fuse3 provides fuse; a versioned
# need only by a provided version, as dpkg judges it). Only
# the needs left are put to apt, which is told to remove nothing (--no-remove); where apt could
# meet them only by removing packages, nothing is installed and the set-up stops, naming those
# packages and what they clash with. Idempotent: with every need met, apt is not asked at all.
# Run by a user who is not root and has no sudo, or whom sudo refuses (not in sudoers, a password
# asked where there is no terminal), it says what to run as root and changes nothing.
#   --check   only lists the needs that are not met, one a line, and changes nothing (exit 1 when
#             there are any)
set -euo pipefail

# What the build and the programs need.
program_needs=(
  # build (CMakeLists.txt asks for CMake 3.25)
  build-essential "cmake (>= 3.25)" ninja-build pkg-config git lld
  libgtest-dev libgmock-dev googletest
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libgl-dev libegl-dev libxkbcommon-dev
  # downloads of skins, sounds and pictures over http and https (any of Debian's libcurl builds)
  "libcurl4-openssl-dev | libcurl-dev"
  # the browser control: web pages where a user signs in
  qt6-webengine-dev
  # lrelease: the translation catalogues
  qt6-l10n-tools
  # audio: decoding, encoding, devices, preprocessing; the MP3 encoder is loaded at run time
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev
  libspeexdsp-dev libpulse-dev libmp3lame0
  # files and formats
  libtag1-dev libzip-dev libpugixml-dev libjpeg62-turbo-dev libpcre2-dev
  # the mail program's stand-in: folders of .eml files (GMime, and GObject, which the build loads
  # by their sonames at a mail's first use)
  libgmime-3.0-dev libglib2.0-dev
  # the desktop's secret store (the Secret Service), where the social sign-in is kept; libsecret is
  # loaded by its soname when a secret is first read or written, and a desktop without it or
  # without a running service keeps the secret in a file only the user can read
  libsecret-1-dev
  # desktop hand-over: mail, associations, the sound settings, the encoder's installation
  xdg-utils pavucontrol desktop-file-utils shared-mime-info libglib2.0-bin
  # SWF movies, fonts, speech-to-text
  # (PocketSphinx and the library it stands on, sphinxbase, loaded by their sonames at first use)
  zlib1g-dev fonts-dejavu-core libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us
)

# What only the tests need.
test_needs=(
  # the format check of .ci/run; the fuzz targets' build (clang with libFuzzer's runtime)
  clang-format clang libclang-rt-dev
  # the tests' helpers (a loopback service, fixtures)
  python3
  # the private sound server the tests labelled pulse talk to
  pulseaudio pulseaudio-utils
  # independent readers and writers of sound: ffprobe, sox, lame
  ffmpeg sox lame
  # a FAT USB stick: an image made by mkfs.vfat, mounted through FUSE (either generation of its
  # tools: fuse3 provides fusermount as well)
  dosfstools fusefat "fuse3 | fuse"
  # a share that stops answering: the tests' own FUSE file system (testing/stalling), built on it
  libfuse3-dev
  # windows under Xvfb, spoken fixtures, independent readers
  xvfb xauth espeak-ng unzip libxml2-utils openssl ripmime
  # signed and encrypted mails as PGP/MIME mail programs write them, verified and decrypted by gpg
  gpg gpg-agent gpgconf
  # what a file is, as another reader takes it (an office package encrypted with a password)
  file
  # another program copying into the voice-message folder while a program starts
  rsync
  # the desktop's secret store on the tests' own session bus (dbus-daemon), where the social
  # sign-in is kept
  gnome-keyring dbus
  # independent readers of photos: exiftool reads the orientation mark, djpeg the picture data
  libimage-exiftool-perl libjpeg-turbo-progs
  # the viewer a user would pick instead, which the photo viewer's benchmark runs beside ours
  feh
  # a window manager on the virtual screen, a user's close requests, clicks and keys to it, and
  # where it put a window and its frame (xwininfo, xprop)
  openbox wmctrl xdotool x11-utils
  # office documents: LibreOffice headless as the independent reader (tests labelled lo); a
  # desktop's full LibreOffice serves as well
  "libreoffice-writer-nogui | libreoffice-writer"
  "libreoffice-calc-nogui | libreoffice-calc"
  "libreoffice-impress-nogui | libreoffice-impress"
)

usage() {
  echo "usage: $0 [--tests] [--check]" >&2
  exit 2
}

needs=("${program_needs[@]}")
check_only=no
for argument in "$@"; do
  case $argument in
    --tests) needs+=("${test_needs[@]}") ;;
    --check) check_only=yes ;;
    *) usage ;;
  esac
done

# Every name an installed package has or provides with its version, one "name<tab>version" a
# line; a name provided without a version has "-".
present_names() {
  dpkg-query -W -f='${db:Status-Status}\t${Package}\t${Version}\t${Provides}\n' 2>/dev/null |
    awk -F'\t' '$1 == "installed" {
      print $2 "\t" $3
      n = split($4, provided, ",")
      for (i = 1; i <= n; i++) {
        entry = provided[i]
        name = entry
        sub(/^ +/, "", name)
        sub(/[ :(].*$/, "", name)
        version = "-"
        if (entry ~ /\(= *[^)]*\)/) {
          version = entry
          sub(/^[^(]*\(= */, "", version)
          sub(/ *\).*$/, "", version)
        }
        if (name != "") print name "\t" version
      }
    }'
}

# The versions each name is there in, separated by spaces.
declare -A present=()
while IFS=$'\t' read -r name version; do
  present[$name]="${present[$name]:-} $version"
done < <(present_names)

# Whether one of the need's alternatives is there, in a version it accepts.
met() {
  local alternative name relation wanted version
  local -a alternatives
  IFS='|' read -ra alternatives <<<"$1"
  for alternative in "${alternatives[@]}"; do
    name=${alternative%%(*}
    name=${name//[[:space:]]/}
    [ -n "${present[$name]:-}" ] || continue
    if [[ $alternative != *'('* ]]; then
      return 0
    fi
    # "name (relation version)": dpkg compares the versions as it does for a dependency.
    relation=${alternative#*(}
    relation=${relation%%)*}
    read -r relation wanted <<<"$relation"
    for version in ${present[$name]}; do
      if [ "$version" != - ] && dpkg --compare-versions "$version" "$relation" "$wanted"; then
        return 0
      fi
    done
  done
  return 1
}

unmet=()
for need in "${needs[@]}"; do
  if ! met "$need"; then
    unmet+=("$need")
  fi
done

if [ $check_only = yes ]; then
  if [ ${#unmet[@]} -gt 0 ]; then
    printf '%s\n' "${unmet[@]}"
    exit 1
  fi
  exit 0
fi
if [ ${#unmet[@]} -eq 0 ]; then
  exit 0
fi

printf -v listed '%s, ' "${unmet[@]}"
listed=${listed%, }

# Said where this script cannot become root, before anything is changed: what to run as root.
stop_for_root() {
  local quoted
  printf -v quoted "'%s' " "${unmet[@]}"
  {
    echo "The set-up stops: $listed must be installed, which needs root, and $1."
    echo "Run this script again as root (in a root shell, after su -), or there run:"
    echo "  apt-get update"
    echo "  apt-get satisfy --no-remove --no-install-recommends ${quoted% }"
    echo "Nothing was changed."
  } >&2
  exit 1
}

# Whether this process can open a terminal, where sudo would ask for a password.
has_terminal() {
  { : </dev/tty; } 2>/dev/null
}

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    stop_for_root "this machine has no sudo"
  fi
  # sudo can be there and still refuse: a user not in sudoers, or a password asked where there is
  # no terminal to type it. It is asked once here, before apt is, so that a refusal changes
  # nothing and the user learns what to run as root; with a terminal, sudo asks for the password
  # now and says itself why it refuses.
  if ! refusal=$(sudo -n true 2>&1 </dev/null); then
    if ! has_terminal || ! sudo -v; then
      refusal=$(tr '\n' ' ' <<<"$refusal")
      refusal=${refusal% }
      stop_for_root "sudo refused to make this user root${refusal:+ ($refusal)}"
    fi
  fi
  sudo=(sudo)
fi

# The names a package clashes with (its Conflicts and Breaks, without versions), one a line;
# `installed` reads them from the installed package, otherwise from the one apt would install.
clashes_of() {
  local package=$1 installed=$2 fields
  if [ "$installed" = yes ]; then
    fields=$(dpkg-query -W -f='${Conflicts}, ${Breaks}' "$package" 2>/dev/null || true)
  else
    fields=$(apt-cache show --no-all-versions "$package" 2>/dev/null |
      sed -n 's/^\(Conflicts\|Breaks\): //p' | tr '\n' ',' || true)
  fi
  tr ',|' '\n\n' <<<"$fields" | sed 's/^ *//; s/[ :(].*$//' | grep -v '^$' || true
}

# Why apt would remove `gone` to install the packages named in the rest of the arguments.
why_removed() {
  local gone=$1 incoming
  shift
  for incoming in "$@"; do
    if clashes_of "$incoming" no | grep -qxF "$gone" ||
      clashes_of "$gone" yes | grep -qxF "$incoming"; then
      echo "$gone clashes with $incoming"
      return
    fi
  done
  echo "$gone needs a package that would go or change"
}

echo "Installing what is missing: $listed"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
# First as a trial, which changes nothing: a removal stops the set-up here.
if ! trial=$(LC_ALL=C apt-get satisfy -s --no-install-recommends "${unmet[@]}" 2>&1); then
  echo "$trial" >&2
  echo "The set-up stops: apt cannot install $listed (see above). Nothing was changed." >&2
  exit 1
fi
mapfile -t removed < <(awk '$1 == "Remv" { print $2 }' <<<"$trial")
if [ ${#removed[@]} -gt 0 ]; then
  mapfile -t incoming < <(awk '$1 == "Inst" { print $2 }' <<<"$trial")
  {
    echo "The set-up stops: installing $listed would remove packages of this machine:"
    for gone in "${removed[@]}"; do
      echo "  $gone: $(why_removed "$gone" "${incoming[@]}")"
    done
    echo "Nothing was installed or removed. Install what is missing by hand in a form that keeps"
    echo "them, or remove them yourself if they are not wanted, and run the set-up again."
  } >&2
  exit 1
fi
"${sudo[@]}" apt-get satisfy -y --no-remove --no-install-recommends "${unmet[@]}"
