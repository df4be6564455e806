#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the programs need.
# Idempotent: asks apt only for what is missing, and updates the package lists only then.
set -euo pipefail

packages=(
  # build and tests
  build-essential cmake ninja-build pkg-config git lld
  libgtest-dev libgmock-dev googletest
  # the format check of .ci/run
  clang-format
  # Qt 6
  qt6-base-dev qt6-base-dev-tools libgl-dev libegl-dev libxkbcommon-dev
  # downloads of skins, sounds and pictures over http and https
  libcurl4-openssl-dev
  # the browser control: web pages where a user signs in
  qt6-webengine-dev
  # lrelease: the translation catalogues
  qt6-l10n-tools
  # audio: decoding, encoding, devices, preprocessing
  libavformat-dev libavcodec-dev libavutil-dev libswresample-dev ffmpeg
  libspeexdsp-dev libpulse-dev pulseaudio pulseaudio-utils
  libmp3lame0 lame sox
  # a FAT USB stick in the tests: an image made by mkfs.vfat, mounted through FUSE
  dosfstools fusefat fuse
  # files and formats
  libtag1-dev libzip-dev libpugixml-dev libturbojpeg0-dev libjpeg62-turbo-dev libpcre2-dev
  # the mail program's stand-in: folders of .eml files
  libgmime-3.0-dev
  # desktop hand-over
  xdg-utils pavucontrol desktop-file-utils shared-mime-info libglib2.0-bin
  # SWF movies, fonts, speech-to-text
  zlib1g-dev fonts-dejavu-core libpocketsphinx-dev pocketsphinx-en-us
  # tests: windows under Xvfb, spoken fixtures, independent readers
  xvfb xauth espeak-ng unzip libxml2-utils openssl ripmime
  # tests: another program copying into the voice-message folder while a program starts
  rsync
  # tests: a window manager on the virtual screen, a user's close requests, clicks and keys to it,
  # and where it put a window and its frame (xwininfo, xprop)
  openbox wmctrl xdotool x11-utils
  # office documents: LibreOffice headless as the independent reader (tests labelled lo)
  libreoffice-writer-nogui
  libreoffice-calc-nogui
  libreoffice-impress-nogui
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
