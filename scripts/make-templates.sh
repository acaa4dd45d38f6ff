#!/usr/bin/env bash
# Writes the shipped binary templates from their editable flat ODF sources with a headless
# LibreOffice of its own (a private profile, so a running office is neither used nor disturbed):
#   resources/TEMPLATE/2636_TAMPREDST_CUSTOM.fods -> resources/TEMPLATE/2636_TAMPREDST_CUSTOM.xlt
#   resources/DOTS/TamPredst.fodt                 -> resources/DOTS/TamPredst.dot
# Run it after editing a source and commit both files. $ORV_SOFFICE names another soffice.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
soffice="${ORV_SOFFICE:-soffice}"
profile="$(mktemp -d)"
out="$(mktemp -d)"
trap 'rm -rf "$profile" "$out"' EXIT

# convert <source> <target> <filter>
convert() {
  local src="$root/$1" dst="$root/$2" filter="$3"
  local ext="${dst##*.}" name
  name="$(basename "${src%.*}")"
  "$soffice" -env:UserInstallation="file://$profile" --headless --invisible --nologo --norestore \
    --convert-to "$ext:$filter" --outdir "$out" "$src" >/dev/null
  if [ ! -s "$out/$name.$ext" ]; then
    echo "make-templates: $1 was not converted" >&2
    exit 1
  fi
  mv -f "$out/$name.$ext" "$dst"
  echo "$2"
}

convert resources/TEMPLATE/2636_TAMPREDST_CUSTOM.fods resources/TEMPLATE/2636_TAMPREDST_CUSTOM.xlt "MS Excel 97 Vorlage/Template"
convert resources/DOTS/TamPredst.fodt resources/DOTS/TamPredst.dot "MS Word 97 Vorlage"
