#!/usr/bin/env bash
# Installs every Debian 12 package Ormex needs to build, run and be tested.
# Run as root (or through sudo). Safe to run again.
set -euo pipefail
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
  build-essential cmake ninja-build pkg-config ccache git python3 gzip lld \
  libfltk1.3-dev fluid libgl-dev libglu1-mesa-dev libegl-dev libegl-mesa0 libgl1-mesa-dri \
  libglx-mesa0 zlib1g-dev libpng-dev libcurl4-openssl-dev \
  libgtest-dev libgmock-dev libbenchmark-dev bison fonts-dejavu-core xfonts-base \
  xvfb xauth xdotool imagemagick x11-utils xdg-utils openbox clang-format-14 openssl \
  ca-certificates emboss python3-biopython povray povray-includes xclip x11-apps \
  universal-ctags
