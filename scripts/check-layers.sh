#!/usr/bin/env bash
# Checks that the program's includes go down its layers only, and that only the window
# includes Qt. Usage: check-layers.sh [ROOT]   (ROOT: the repository, by default this one)
#
# Each rule names a folder, the folders its files may include besides their own, and
# "qt" when they may include Qt. "below" stands for every folder of the rules above it,
# so a new layer is one more line: a layer under the front ends goes above "app", a new
# front end at the end. A file belongs to the longest folder that has a rule; an include
# without a folder ("x.h") is of the file's own folder; one of a folder without a rule
# (tests/, demo/, ...) is refused. Prints every wrong include and fails when there is one.
#
# A Qt header, in angle brackets, is one whose first name begins with "Q" (<QString>,
# <QtCore/QTimer>), one in a folder "qt..." in any letter case (<qtwidgets/qwidget.h>,
# <qt6/QtCore/qstring.h>), or a lowercase "q....h" without a folder (<qstring.h>,
# <qtcore-config.h>) other than the few of other libraries in not_qt. The rest of the
# system's headers that begin with q have no ".h" (<queue>) or lie in a folder of their
# own (<sys/queue.h>, <linux/quota.h>, <xlsxwriter/third_party/queue.h>).
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}

rules=(
  "text:"
  "base:"
  "fetch: base text"
  "scraper: fetch base text"
  "store: below"
  "app: below"
  "app/window: below qt"
  "cli: text base fetch scraper store app"
)

declare -A allowed qt
folders=()
for rule in "${rules[@]}"; do
  folder=${rule%%:*}
  uses=" "
  for word in ${rule#*:}; do
    case $word in
      below) uses+="${folders[*]} " ;;
      qt) qt[$folder]=1 ;;
      *) uses+="$word " ;;
    esac
  done
  allowed[$folder]=$uses
  folders+=("$folder")
done

# The folder with a rule that holds `path` (a file or an include), or "" for none.
owner() {
  local path=$1 best="" folder
  for folder in "${folders[@]}"; do
    if [[ $path == "$folder"/* && ${#folder} -gt ${#best} ]]; then best=$folder; fi
  done
  echo "$best"
}

# Lowercase q headers without a folder that are not Qt's: GCC's quad precision maths.
not_qt=" quadmath.h quadmath_weak.h "

is_qt() {
  local target=$1 first=${1%%/*}
  [[ $first == Q* ]] && return 0
  if [[ $target == */* ]]; then
    [[ ${first,,} =~ ^qt[a-z0-9]*$ ]]
  else
    [[ $target =~ ^q[a-z0-9_-]*\.h$ && $not_qt != *" $target "* ]]
  fi
}

failed=0
refuse() { echo "check-layers: $1: $2"; failed=1; }

cd "$root"
while IFS= read -r file; do
  file=${file#./}
  layer=$(owner "$file")
  [ -n "$layer" ] || continue
  while IFS= read -r line; do
    number=${line%%:*}
    [[ ${line#*:} =~ include[[:space:]]*([\"<])([^\">]*) ]] || continue
    angle=${BASH_REMATCH[1]/\"/} target=${BASH_REMATCH[2]}
    where="$file:$number"
    if [[ -n $angle ]] && is_qt "$target"; then
      [ -n "${qt[$layer]:-}" ] || refuse "$where" "$layer must not include Qt <$target>"
      continue
    fi
    [[ $target == */* ]] || continue  # a file of the same folder
    used=$(owner "$target")
    if [[ -n $angle && -z $used ]]; then continue; fi  # a system or library header
    if [ -z "$used" ]; then
      refuse "$where" "$layer must not include \"$target\", which is outside the program's layers"
    elif [[ $used != "$layer" && ${allowed[$layer]} != *" $used "* ]]; then
      refuse "$where" "$layer must not include \"$target\" ($used is not below $layer)"
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" || true)
done < <(find "${folders[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) 2>/dev/null | sort -u)

[ $failed -eq 0 ] && echo "check-layers: every include goes down the layers"
exit $failed
