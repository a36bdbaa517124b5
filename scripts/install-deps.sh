#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need, when they are missing.
# Usage: install-deps.sh [run|test]
set -euo pipefail

purpose=${1:-test}

# The window draws its SVG icons with the SVG plugins (libqt6svg6) and starts on the platform
# plugins (qt6-qpa-plugins); strong vaults use libsodium. The CLI reads its options with CLI11
# and writes JSON with nlohmann-json: header-only, needed to build, not to run. The mount builds
# on libfuse3 (libfuse3-dev) and mounts without root through fusermount3 (fuse3). A file opened
# from a vault goes to the desktop's application through xdg-utils (xdg-mime, xdg-open). The
# window's translations are collected and compiled with Qt's Linguist tools (qt6-l10n-tools); Qt's
# own dialog texts in the person's language come from qt6-translations-l10n.
packages=(cmake ninja-build g++ pkg-config qt6-base-dev qt6-l10n-tools qt6-translations-l10n libgl-dev
          libqt6svg6 qt6-qpa-plugins libsodium-dev libcli11-dev nlohmann-json3-dev libfuse3-dev fuse3 xdg-utils)
if [ "$purpose" = test ]; then
  packages+=(googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
             clang libclang-rt-14-dev libtsan2 xvfb xauth 7zip bindfs
             dpkg-dev fakeroot lintian desktop-file-utils clang-format clang-tidy)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
  echo "Missing packages. Install them with:" >&2
  echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
