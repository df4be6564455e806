#!/usr/bin/env bash
# Makes the welcome recordings that a first start copies into the new voice-message folder, one
# per interface language, into data/resources/welcome/. Run once; the results are kept in the
# tree, so building needs neither espeak-ng nor an MP3 encoder.
set -euo pipefail
cd "$(dirname "$0")/.."
out=data/resources/welcome
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

make_one() { # <file base> <espeak voice> <title> <text>
    espeak-ng -v "$2" -s 150 -w "$tmp/$1.wav" "$4"
    ffmpeg -loglevel error -y -i "$tmp/$1.wav" -ac 1 -ar 22050 -c:a libmp3lame -b:a 32k \
        -id3v2_version 3 -metadata title="$3" -metadata artist="Tellora" "$out/$1.mp3"
}

make_one Welcome en "Welcome" \
    "Welcome to Tellora. Press Record to record your first voice message, and Stop when you are done."
make_one Willkommen de "Willkommen" \
    "Willkommen bei Tellora. Drücken Sie Aufnahme, um Ihre erste Sprachnachricht aufzunehmen, und Stopp, wenn Sie fertig sind."
make_one Introduction fr "Introduction" \
    "Bienvenue dans Tellora. Appuyez sur Enregistrer pour enregistrer votre premier message vocal, puis sur Arrêt."
make_one Bienvenido es "Bienvenido" \
    "Bienvenido a Tellora. Pulse Grabar para grabar su primer mensaje de voz, y Detener cuando termine."
