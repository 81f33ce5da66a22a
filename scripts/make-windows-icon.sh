#!/usr/bin/env bash
# Makes resources/vardex.ico, the Windows program's icon, from the program's artwork: the 48-pixel
# picture and the smaller sizes the shell asks for (title bars, the notification area).
#
#     bash scripts/make-windows-icon.sh          (needs ImageMagick's convert)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
convert "$root/resources/vardex-48.png" -define icon:auto-resize=48,32,24,16 \
        "$root/resources/vardex.ico"
