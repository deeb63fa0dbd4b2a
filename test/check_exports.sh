#!/bin/sh
# check_exports.sh LIST LIB...: every name of LIST (one per line, '#'
# comments) is a symbol exported by each LIB.
list=$1; shift
status=0
for lib in "$@"; do
  nm -D --defined-only "$lib" | awk '{print $NF}' | sort -u > /tmp/exports.$$
  missing=$(grep -v '^#' "$list" | grep -v '^$' | sort -u | comm -23 - /tmp/exports.$$)
  if [ -n "$missing" ]; then
    echo "$lib does not export:"; echo "$missing"; status=1
  fi
done
rm -f /tmp/exports.$$
[ $status -eq 0 ] && echo "all names exported"
exit $status
