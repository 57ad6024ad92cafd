#!/usr/bin/env bash
# Installs the Debian packages that are missing for building and running (`run`) or for
# building both targets and running every test (`test`) or the benchmark (`bench`). Uses sudo
# when not root.
set -euo pipefail

run_packages=(
  cmake ninja-build g++ pkg-config
  libgtk-3-dev libwebkit2gtk-4.1-dev libgtest-dev
  fonts-wqy-zenhei
  # the engine's decoders: MP3, Ogg Vorbis, WAV and Opus in WebM (base, good), AAC and H.264 (libav)
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  # the web engine's sandbox
  bubblewrap xdg-dbus-proxy
  # a virtual display for machines without one
  xvfb xauth openbox xdotool imagemagick dbus
)
bench_extra_packages=(x11-utils at-spi2-core python3 libx11-dev libxtst-dev chromium)
test_packages=(
  "${run_packages[@]}"
  x11-utils at-spi2-core openssl python3 python3-gi gir1.2-atspi-2.0 gir1.2-gtk-3.0 locales
  # what a session without a message bus would start (dbus-launch), the font list, and a
  # settings manager that changes the desktop's scale
  dbus-x11 fontconfig xsettingsd
  g++-mingw-w64-x86-64 wine wine64 fonts-wine
  # a sound server to play into, and GStreamer's encoders for the test files (H.264: plugins-bad)
  pulseaudio pulseaudio-utils gstreamer1.0-tools gstreamer1.0-plugins-bad
  # the sound server's sources as the engine's microphones
  gstreamer1.0-pulseaudio
  # making and checking the Debian package and the Windows installer
  dpkg-dev lintian desktop-file-utils appstream nsis
  # the benchmark, which the tests run once
  "${bench_extra_packages[@]}"
)

case "${1:-}" in
  run) wanted=("${run_packages[@]}") ;;
  test) wanted=("${test_packages[@]}") ;;
  bench) wanted=("${run_packages[@]}" "${bench_extra_packages[@]}") ;;
  *) echo "usage: $0 run|test|bench" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done
if ((${#missing[@]})); then
  sudo=()
  ((EUID == 0)) || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -q "${missing[@]}"
fi
