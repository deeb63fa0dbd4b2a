#!/bin/sh
# invoice.sh RUNNER EXAMPLE_DIR: the invoice example writes its PDF in a
# scratch folder; qpdf finds nothing to say and poppler reads its text.
runner=$1
example=$2
dir=$(mktemp -d /tmp/tyx_invoice_XXXXXX) || exit 1
trap 'rm -rf "$dir"' EXIT
cp "$example"/invoice.tyx "$example"/logo.jpg "$dir"/
cd "$dir" || exit 1
"$runner" invoice.tyx > out 2> err || { cat out err; exit 1; }
[ -s err ] && { echo "error output:"; cat err; exit 1; }
/usr/bin/qpdf --check invoice.pdf > check 2>&1 || { cat check; exit 1; }
grep -q "No syntax or stream encoding errors found" check || { cat check; exit 1; }
grep -qi "warning" check && { cat check; exit 1; }
/usr/bin/pdftotext -layout invoice.pdf text || exit 1
for word in INVOICE "Billed to" "PDF library" "1500.00"; do
  grep -q "$word" text || { echo "missing: $word"; cat text; exit 1; }
done
/usr/bin/pdfimages -list invoice.pdf | grep -q "jpeg" || { echo "no image"; exit 1; }
echo "invoice: checked"
