#!/bin/sh
# check_exports.sh DIR LIB...: every name listed in DIR/*.txt (one per
# line, '#' comments) is a symbol exported by each LIB.
dir=$1; shift
status=0
names=$(mktemp)
cat "$dir"/*.txt | sed 's/#.*//' | grep -v '^[[:space:]]*$' | sort -u > "$names"
for lib in "$@"; do
  missing=$(nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u |
            comm -13 - "$names")
  if [ -n "$missing" ]; then
    echo "$lib does not export:"; echo "$missing"; status=1
  fi
done
[ $status -eq 0 ] && echo "all $(wc -l < "$names") names exported"
rm -f "$names"
exit $status
