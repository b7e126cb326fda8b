#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need. Idempotent; run as root.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config ninja-build clang libclang-rt-14-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev libkeybinder-3.0-dev libnotify-dev libsecret-1-dev
  libxss-dev libx11-dev libboost-dev libboost-system-dev libssl-dev nlohmann-json3-dev libsodium-dev
  libbrotli-dev brotli libical-dev libgtest-dev libgmock-dev googletest
  libgstreamer1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  xvfb xauth dbus dbus-x11 gnome-keyring libsecret-tools webkit2gtk-driver at-spi2-core
  chromium sqlite3 python3 procps psmisc
)
missing=()
command -v node >/dev/null 2>&1 || PKGS+=(nodejs npm)
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
