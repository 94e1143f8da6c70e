#!/usr/bin/env bash
# Installs the Debian 12 packages the game, its tools and its tests need. Run as root.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libbullet-dev libsdl2-dev libepoxy-dev libimgui-dev libstb-dev libglm-dev
  libopenal-dev libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev
  nlohmann-json3-dev libcli11-dev fonts-dejavu-core locales-all
  xvfb xauth libgl1-mesa-dri
  time
  libsystemd-dev dbus dbus-user-session systemd
  postgresql libpq-dev wrk
  clang libclang-rt-14-dev
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
