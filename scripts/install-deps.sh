#!/usr/bin/env bash
# Installs the Debian packages that building, testing, benchmarking and the
# demo need, and only those that are missing. Runs non-interactively: as root
# directly, otherwise through sudo when something has to be installed.
set -euo pipefail

packages=(
  cmake g++ make pkg-config            # the build
  libgtest-dev libgmock-dev googletest # tests
  libbenchmark-dev                     # make bench
  libfribidi-dev                       # the placement of right-to-left lines
  libicu-dev                           # line breaks in text without blanks (Chinese, Japanese, Thai)
  qt6-base-dev                         # the Qt backend, vesket-render and the demo
  qt6-declarative-dev                  # the QML module Vesket (Qt Quick, qt_add_qml_module)
  qml6-module-qtquick qml6-module-qtquick-window # QtQuick for the QML tests and examples
  qt6-tools-dev qt6-tools-dev-tools    # the Qt Designer plugin (QtDesigner, QtUiTools)
  fonts-wine fonts-dejavu-core         # faces the Qt device draws with (Tahoma, MS Sans Serif; Hebrew, Arabic)
  fonts-lohit-deva                     # a fallback face for Devanagari (187 kB installed)
  fonts-lohit-beng-bengali fonts-lohit-taml # fallback faces for Bengali and Tamil (160 kB, 86 kB)
  fonts-tlwg-loma-otf                  # a fallback face for Thai (264 kB)
  fonts-wqy-microhei                   # the smallest face with Chinese and Japanese (5 MB)
  fonts-noto-color-emoji               # colour emoji, sequences included (11 MB)
  xvfb xauth                           # a virtual display for running the demo window headless
  at-spi2-core dbus-daemon dbus-x11    # the accessibility bus (the AT-SPI test: dbus-run-session)
  python3-pyatspi                      # a screen reader's client library (the AT-SPI test)
  xdotool                              # keys and mouse on the virtual display (the AT-SPI test)
  clang libclang-rt-14-dev             # fuzz targets and sanitizer builds
)

installed() {
  [ "$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null)" = "install ok installed" ]
}

missing=()
for package in "${packages[@]}"; do
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1; then
  as_root=(sudo)
else
  echo "install-deps: missing packages (${missing[*]}); run as root or install sudo" >&2
  exit 1
fi

apt_get=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -q -y -o Dpkg::Use-Pty=0)
"${apt_get[@]}" update
"${apt_get[@]}" install --no-install-recommends "${missing[@]}"

# apt-get can succeed without installing what was asked (a held package).
still=()
for package in "${missing[@]}"; do
  installed "$package" || still+=("$package")
done
if [ ${#still[@]} -ne 0 ]; then
  echo "install-deps: could not install ${still[*]}" >&2
  exit 1
fi
