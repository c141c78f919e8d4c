#!/bin/sh
# Installs the Debian 12 packages the build and the tests need. Safe to run twice.
set -eu
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev \
    libboost1.81-dev libboost-system1.81-dev libboost-thread1.81-dev \
    libboost-date-time1.81-dev libboost-json1.81-dev libboost-url1.81-dev \
    libmbedtls-dev libspdlog-dev libfmt-dev cimg-dev libzint-dev \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    socat openssl curl ca-certificates python3 python3-websockets >/dev/null
