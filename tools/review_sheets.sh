#!/usr/bin/env bash
# Review sheets of the built art: a contact sheet of every atlas, one composed character per skin
# tone and one per suit of the book. Usage: tools/review_sheets.sh [BUILD_DIR] [OUT_DIR]
set -euo pipefail
build=${1:-build/release}
out=${2:-$build/review}
res=$build/res
tool=$build/wardrobe-tool
export SDL_VIDEODRIVER=dummy
mkdir -p "$out"

find "$res/Atlas" -name '*.atlas.json' | sort | while read -r index; do
  atlas=${index#"$res/"}
  atlas=${atlas%.atlas.json}
  "$tool" sheet "$atlas" "$out/sheet_$(echo "$atlas" | tr '/' '_').png" --res "$res"
done

hair=(6B4431 3B2A26 F0D08A F49AB8 B79CFF)
for i in 1 2 3 4 5; do
  "$tool" compose "100$i,2001,3001,4001,5001,6001" "$out/skin_100$i.png" --hair "${hair[$((i - 1))]}" --res "$res"
done

# Every suit of the book on the default body, as the book shows it.
python3 - "$res" <<'PY' | while read -r id members; do
import json, sys
rows = [json.loads(l.rstrip(',\r\n')) for l in open(sys.argv[1] + '/Table/deploy_book.json').read().split('\n')[1:-1]]
for r in rows:
    if r.get('isSuit', 0) == 0:
        print(r['ID'], ','.join(str(m) for m in r.get('group', {}).get('suitId', [])))
PY
  "$tool" compose "1002,$members" "$out/suit_$id.png" --res "$res" || true
done
echo "review sheets in $out"
