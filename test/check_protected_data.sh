#!/bin/sh
# check_protected_data.sh LIB...: every record LIB exports under a name
# of its own (g_...) is protected, so that no program can link a copy of
# one (a second record of a predefined symbol) and the library binds
# its own references to them when it is linked.
status=0
for lib in "$@"; do
  open=$(readelf --dyn-syms -W "$lib" |
         awk '$4 == "OBJECT" && $7 != "UND" && $8 ~ /^g_/ &&
              $6 != "PROTECTED" {print $8}' | sort -u)
  if [ -n "$open" ]; then
    echo "$lib exports unprotected records:"; echo "$open"; status=1
  fi
  n=$(readelf --dyn-syms -W "$lib" |
      awk '$4 == "OBJECT" && $7 != "UND" && $8 ~ /^g_sym_/' | sort -u | wc -l)
  [ "$n" -gt 0 ] || { echo "$lib exports no g_sym_ record"; status=1; }
done
[ $status -eq 0 ] && echo "exported records protected"
exit $status
