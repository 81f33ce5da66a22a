#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vardex need. Safe to run again:
# it only calls apt-get when something is missing, and is silent otherwise.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config
    qt6-base-dev libgl-dev
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    desktop-file-utils libglib2.0-bin dpkg-dev file
    fonts-wqy-microhei
)

bash "$(dirname "$0")/install-packages.sh" "${packages[@]}"
