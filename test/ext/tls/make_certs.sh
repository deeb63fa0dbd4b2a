#!/bin/sh
# Makes a throw-away PKI in DIR for the TLS tests: ca.pem (the test
# authority), server.pem and server.key (localhost and 127.0.0.1,
# signed by it) and other.pem (an authority that signed nothing here).
set -e
dir=$1
mkdir -p "$dir"
cd "$dir"
key="-newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes"
openssl req -x509 $key -keyout ca.key -out ca.pem -days 2 \
  -subj /CN=tyx-test-ca 2>/dev/null
openssl req -x509 $key -keyout other.key -out other.pem -days 2 \
  -subj /CN=tyx-other-ca 2>/dev/null
openssl req $key -keyout server.key -out server.csr \
  -subj /CN=localhost 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\n' > server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key \
  -CAcreateserial -out server.pem -days 2 -extfile server.ext 2>/dev/null
