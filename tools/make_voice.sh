#!/bin/sh
# Remakes the spoken prompt "trelis_voice.mp3" of every language in
# resources/Assets.bundle/VEKOXUAudio.bundle/<lang>.lproj/.
# Needs Debian's espeak-ng (speech) and lame (MP3 encoder): apt-get install -y espeak-ng lame
# Usage: tools/make_voice.sh [output folder]
set -eu

for tool in espeak-ng lame; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "make_voice.sh needs $tool: apt-get install -y espeak-ng lame" >&2
        exit 1
    fi
done

here=$(cd "$(dirname "$0")" && pwd)
out=${1:-"$here/../resources/Assets.bundle/VEKOXUAudio.bundle"}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# language folder | espeak-ng voice | prompt played while no document is in view
prompts='en|en-us|Please place your document inside the frame.
fr|fr-fr|Veuillez placer votre document dans le cadre.
es|es|Por favor, coloque su documento dentro del marco.'

printf '%s\n' "$prompts" | while IFS='|' read -r lang voice text; do
    mkdir -p "$out/$lang.lproj"
    espeak-ng -v "$voice" -s 150 -w "$work/$lang.wav" "$text"
    # Mono, 22.05 kHz, 48 kbit/s: small enough to commit, clear enough for a spoken prompt.
    lame --quiet -m m --resample 22.05 -b 48 "$work/$lang.wav" "$out/$lang.lproj/trelis_voice.mp3"
    echo "$lang: $out/$lang.lproj/trelis_voice.mp3"
done
