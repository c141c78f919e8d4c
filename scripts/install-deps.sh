#!/bin/sh
# Installs the Debian 12 packages the build and the tests need. Safe to run twice: when every one
# is installed already, apt-get is not run at all (no package list update).
set -eu
PACKAGES="build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
    libboost1.81-dev libboost-system1.81-dev libboost-thread1.81-dev
    libboost-date-time1.81-dev libboost-json1.81-dev libboost-url1.81-dev
    libmbedtls-dev libspdlog-dev libfmt-dev cimg-dev libzint-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev
    socat openssl curl ca-certificates python3 python3-websockets"
# The packages dpkg knows as installed without error (status "ii", or "hi" when held), one name a
# line.
installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $PACKAGES 2>/dev/null |
    awk '$1 ~ /^.i$/ { print $2 }' || true)
missing=""
for package in $PACKAGES; do
    if ! printf '%s\n' "$installed" | grep -qx -- "$package"; then missing="$missing $package"; fi
done
if [ -z "$missing" ]; then
    echo "install-deps: every Debian package needed is installed"
    exit 0
fi
echo "install-deps: installing with apt-get:$missing"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends $PACKAGES >/dev/null
