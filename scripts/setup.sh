#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: only missing
# packages are installed, and the package lists are refreshed at most once per run.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache pkg-config git clang clang-format libclang-rt-14-dev
  # GUI and network of the programs
  qt6-base-dev qt6-base-dev-tools libgl-dev libxkbcommon-dev fonts-dejavu-core
  # storage, XML, kernel I/O, name resolution
  libsqlcipher-dev sqlcipher libpugixml-dev libasio-dev libc-ares-dev
  # media
  libavcodec-dev libavutil-dev libswscale-dev libavformat-dev ffmpeg libsdl2-dev libturbojpeg0-dev
  # transfers and secrets
  libcurl4-openssl-dev libsodium-dev
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev python3 tzdata xvfb xauth dnsmasq-base
  libxml2-utils python3-pil python3-aiosmtpd python3-pyftpdlib openssl desktop-file-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
