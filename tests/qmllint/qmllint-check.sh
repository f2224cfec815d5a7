#!/bin/bash
# Lints every QML file of the application's QML modules and compares the warnings with the
# allow-list: each entry is an extended regular expression matched against "file:line:col: message"
# (the path relative to the source tree), a tab, and the reason Qt 6.4's linter cannot know better.
#
# usage: qmllint-check.sh <qmllint> <source dir> <import dir> <allow-list> <module args file>...
# A module's args file lists its generated resource files, a line "--", then its QML files.
#
# Exit status: 0 when every warning is allowed, else 1.
set -u
qmllint=$1 source_dir=$2 import_dir=$3 allow_list=$4
shift 4

entries=$(grep -vE '^(#|[[:space:]]*$)' "$allow_list")
if [ -n "$entries" ] && printf '%s\n' "$entries" | grep -qvP '^[^\t]+\t\S'; then
    echo "every allow-list entry needs a pattern, a tab and its reason:" >&2
    printf '%s\n' "$entries" | grep -vP '^[^\t]+\t\S' >&2
    exit 1
fi
patterns=$(printf '%s\n' "$entries" | cut -f1)

warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT
for args_file in "$@"; do
    resources=() files=() seen_separator=0
    while IFS= read -r line; do
        [ -z "$line" ] && continue
        if [ "$line" = "--" ]; then seen_separator=1; continue; fi
        if [ $seen_separator -eq 0 ]; then resources+=(--resource "$line"); else files+=("$line"); fi
    done < "$args_file"
    [ ${#files[@]} -eq 0 ] && continue
    # qmllint repeats some warnings and follows each with the source line; keep one line each.
    "$qmllint" -I "$import_dir" "${resources[@]}" "${files[@]}" 2>&1 \
        | sed -n "s|^Warning: $source_dir/||p" >> "$warnings"
done
sort -u -o "$warnings" "$warnings"

# "Unqualified access" names no identifier; add the one at its line and column, so that an
# allowance can name exactly which access it excuses.
named=$(mktemp)
while IFS= read -r warning; do
    if [[ $warning =~ ^([^:]+):([0-9]+):([0-9]+):\ Unqualified\ access$ ]]; then
        source_line=$(sed -n "${BASH_REMATCH[2]}p" "$source_dir/${BASH_REMATCH[1]}")
        identifier=$(printf '%s' "${source_line:$((BASH_REMATCH[3] - 1))}" | grep -oE '^[A-Za-z_][A-Za-z0-9_]*')
        warning="$warning to $identifier"
    fi
    printf '%s\n' "$warning"
done < "$warnings" > "$named"
mv "$named" "$warnings"

if [ -n "$patterns" ]; then
    unexplained=$(grep -vE -f <(printf '%s\n' "$patterns") "$warnings")
else
    unexplained=$(cat "$warnings")
fi
total=$(wc -l < "$warnings")
if [ -z "$unexplained" ]; then
    echo "qmllint: $total warnings, all allowed"
    exit 0
fi
count=$(printf '%s\n' "$unexplained" | wc -l)
echo "qmllint: $count of $total warnings are not allowed; by kind:"
printf '%s\n' "$unexplained" | sed -E 's/^[^ ]+ //; s/"[^"]*"/"…"/g; s/'"'"'[^'"'"']*'"'"'/'"'"'…'"'"'/g' | sort | uniq -c | sort -rn
echo
printf '%s\n' "$unexplained"
exit 1
