#!/usr/bin/env bash
# Generates the certificates of the local catalog server and its client into a folder:
#   make-test-certs.sh DIR PASSPHRASE
# DIR/ca.pem             the CA the client trusts (give it as the extra trusted CA file)
# DIR/server.pem, .key   the server's certificate for localhost and 127.0.0.1, from ca.pem
# DIR/01cert.pem         the client certificate, from ca.pem (the server requires it)
# DIR/01key.pem          its private key, encrypted with PASSPHRASE (PEM, AES-256)
# DIR/01key-plain.pem    the same key, not encrypted
# DIR/mid-ca.pem         an intermediate CA from ca.pem
# DIR/02cert.pem         a client certificate from mid-ca.pem alone (no chain in the file)
# DIR/02key-plain.pem    its private key, not encrypted
# DIR/other-ca.pem       a second CA that the client does not trust
# DIR/other-server.pem, .key  a server certificate for localhost and 127.0.0.1 from it
# Keys are P-256 EC keys; the certificates are valid for ten years from today.
set -euo pipefail
if [ $# -ne 2 ] || [ -z "$2" ]; then
  echo "usage: $0 DIR PASSPHRASE" >&2
  exit 2
fi
dir=$1
pass=$2
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

new_key() {  # new_key FILE [PASSPHRASE]
  if [ $# -eq 2 ]; then
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -aes-256-cbc \
      -pass "pass:$2" -out "$1" 2>/dev/null
  else
    openssl genpkey -algorithm EC -pkeyopt ec_paramgen_curve:P-256 -out "$1" 2>/dev/null
  fi
}

new_ca() {  # new_ca NAME SUBJECT
  new_key "$work/$1.key"
  openssl req -x509 -new -key "$work/$1.key" -out "$dir/$1.pem" -days 3650 -subj "$2" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
  cp "$work/$1.key" "$work/$1.ca.key"
}

sign() {  # sign CA CSR OUT EXTENSIONS
  printf '%s\n' "$4" >"$work/ext.cnf"
  openssl x509 -req -in "$2" -CA "$dir/$1.pem" -CAkey "$work/$1.ca.key" -CAcreateserial \
    -CAserial "$work/$1.srl" -out "$3" -days 3650 -extfile "$work/ext.cnf" 2>/dev/null
}

server_ext=$'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1'
client_ext=$'basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=clientAuth'

new_ca ca "/CN=Catalog Test CA"
new_ca other-ca "/CN=Untrusted Test CA"

new_key "$work/mid-ca.ca.key"
openssl req -new -key "$work/mid-ca.ca.key" -subj "/CN=Catalog Test Intermediate CA" \
  -out "$work/mid-ca.csr"
sign ca "$work/mid-ca.csr" "$dir/mid-ca.pem" \
  $'basicConstraints=critical,CA:TRUE\nkeyUsage=critical,keyCertSign,cRLSign'

for name in server other-server; do
  new_key "$dir/$name.key"
  openssl req -new -key "$dir/$name.key" -subj "/CN=localhost" -out "$work/$name.csr"
  ca=ca; [ "$name" = other-server ] && ca=other-ca
  sign "$ca" "$work/$name.csr" "$dir/$name.pem" "$server_ext"
done

new_key "$dir/01key.pem" "$pass"
openssl req -new -key "$dir/01key.pem" -passin "pass:$pass" -subj "/CN=Catalog Test Client" \
  -out "$work/client.csr"
sign ca "$work/client.csr" "$dir/01cert.pem" "$client_ext"
openssl pkey -in "$dir/01key.pem" -passin "pass:$pass" -out "$dir/01key-plain.pem"

new_key "$dir/02key-plain.pem"
openssl req -new -key "$dir/02key-plain.pem" -subj "/CN=Catalog Test Client 2" \
  -out "$work/client2.csr"
sign mid-ca "$work/client2.csr" "$dir/02cert.pem" "$client_ext"

chmod 600 "$dir"/*.key "$dir"/0?key*.pem
