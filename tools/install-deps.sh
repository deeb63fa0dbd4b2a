#!/bin/sh
# Installs every Debian package the project needs to build, test and
# benchmark (lua5.4 and python3 are the benchmark's yardsticks; openssl
# makes the TLS and e-mail tests' CAs, curl is the TLS tests' client and
# python3-aiosmtpd the e-mail tests' SMTP server; xvfb is the X server
# of the window tests, fonts-dejavu-core their fonts and the PDF
# tests', qpdf, poppler-utils and ghostscript make and check the PDF
# tests' files; pngcheck and zbar-tools check the image tests' PNGs and
# QR codes, python3-pil makes their photos and is the image
# benchmark's yardstick; the 3-D tests draw with Mesa's software
# renderer through EGL, without a display, and write what they drew as
# PNG with libpng). wrk and nginx serve only the web daemon's
# benchmark, which skips without them, time only the peak memory
# of the language benchmarks and the page faults of start-up, valgrind
# only start-up's instruction counts: a failure to install them does not
# stop the script.
set -e
SUDO=
[ "$(id -u)" -eq 0 ] || SUDO=sudo
PACKAGES="
  g++ cmake make pkg-config binutils
  libgtest-dev
  libffi-dev
  libtommath-dev
  libmd-dev
  libcrypt-dev
  libevent-dev
  unicode-data
  libtls-dev curl
  lua5.4 python3
  libmd4c-dev libmd4c-html0-dev
  libgit2-dev git
  libgtk-4-dev xvfb dbus
  libcurl4-openssl-dev
  openssl python3-aiosmtpd
  libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev libcairo2-dev
  libfreetype-dev libpng-dev
  xvfb fonts-dejavu-core
  libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev
  libjpeg-dev libstb-dev libqrencode-dev zlib1g-dev
  qpdf poppler-utils ghostscript
  pngcheck zbar-tools python3-pil
"
$SUDO apt-get update -qq
$SUDO env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends $PACKAGES
BENCH_PACKAGES="wrk nginx time valgrind"
$SUDO env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -qq --no-install-recommends $BENCH_PACKAGES ||
  echo "install-deps: $BENCH_PACKAGES not installed: the web benchmark skips"
