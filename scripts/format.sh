#!/bin/sh
# Lays out the C++ of src/, tests/, bench/, fuzz/ and tools/ the way
# .clang-format says, with Debian 12's clang-format (14): another version
# lays out some lines differently, so the check would flip between them.
#
#   scripts/format.sh           rewrites every file that differs
#   scripts/format.sh --check   changes nothing; lists the files that differ
#                               and fails if there is one
#
# CLANG_FORMAT names another binary of the same version.
set -eu
ROOT=$(cd "$(dirname "$0")/.." && pwd)
CLANG_FORMAT=${CLANG_FORMAT:-clang-format-14}

check=false
case "${1:-}" in
    --check) check=true ;;
    "") ;;
    *)
        echo "usage: $0 [--check]" >&2
        exit 2
        ;;
esac

command -v "$CLANG_FORMAT" > /dev/null 2>&1 || {
    echo "$0: no $CLANG_FORMAT; scripts/setup.sh installs it" >&2
    exit 2
}

tmp=$(mktemp)
trap 'rm -f "$tmp"' EXIT

# Every C++ file of the five directories, sorted so that a list of
# differences reads the same on every machine.
sources() {
    cd "$ROOT" && find src tests bench fuzz tools -type f \( -name '*.cpp' -o -name '*.hpp' -o -name '*.inl' \) -print0 |
        LC_ALL=C sort -z
}

cd "$ROOT"
if ! $check; then
    # clang-format writes only the files whose layout it changes.
    sources | xargs -0 -r "$CLANG_FORMAT" --style=file -i
    exit 0
fi

# A dry run reports each place that differs as FILE:LINE:COLUMN: warning.
sources | xargs -0 -r "$CLANG_FORMAT" --style=file --dry-run 2> "$tmp" || {
    cat "$tmp" >&2
    exit 2
}
# All to standard error, so that the list comes before the summary.
awk -F: -v tool="$CLANG_FORMAT" '
    /: warning: code should be clang-formatted/ {
        if (!($1 in lines)) names[++n] = $1
        if (!seen[$1 ":" $2]++) lines[$1]++
    }
    END {
        for (i = 1; i <= n; i++)
            printf "%s: %d %s from .clang-format\n", names[i], lines[names[i]],
                   lines[names[i]] == 1 ? "line differs" : "lines differ" > "/dev/stderr"
        if (n == 0) exit 0
        printf "%d %s from .clang-format; scripts/format.sh rewrites them " \
               "(one file'"'"'s changes: %s --style=file FILE | diff FILE -)\n",
               n, n == 1 ? "file differs" : "files differ", tool > "/dev/stderr"
        exit 1
    }' "$tmp"
