#!/usr/bin/env bash
# Installs the Debian packages Frosting builds and tests with, and any extra packages named on the
# command line. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libsdl2-dev libepoxy-dev libegl-dev libgl1-mesa-dri libegl-mesa0 libgles-dev
  libglm-dev libbullet-dev libsqlite3-dev sqlite3 libcurl4-openssl-dev ca-certificates
  nlohmann-json3-dev libtinygltf-dev libstb-dev
  libfreetype-dev libfontconfig-dev fonts-dejavu-core
  libzip-dev zlib1g-dev libfmt-dev libcli11-dev
  libgtest-dev libbenchmark-dev libcpp-httplib-dev
  clang libclang-rt-14-dev
)

packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
