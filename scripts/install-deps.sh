#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Lumerant needs.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build ccache lld pkg-config git
  # Qt 6 and the QML modules nothing pulls in by itself
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-image-formats-plugins qt6-declarative-dev
  qt6-declarative-dev-tools qt6-tools-dev-tools qt6-l10n-tools
  # Qt Quick's accessible item, extended so that a disabled item reads as disabled
  qt6-declarative-private-dev
  qml6-module-qtquick qml6-module-qtquick-window qml6-module-qtquick-controls
  qml6-module-qtquick-templates qml6-module-qtquick-layouts qml6-module-qtquick-dialogs
  qml6-module-qtqml-workerscript qml6-module-qt-labs-folderlistmodel
  qml6-module-qt5compat-graphicaleffects qml6-module-qtqml qml6-module-qtqml-models
  libqt6svg6 libqt6opengl6-dev
  # Qt's own texts (the file panels' labels and buttons) in the interface languages
  qt6-translations-l10n
  # JPEG decoding with bounded work (the app decodes JPEGs through libjpeg itself)
  libjpeg62-turbo-dev
  # coroutines, Unicode, keychain, HTTP test server
  qcoro-qt6-dev libicu-dev libsecret-1-dev libsecret-1-0 libcpp-httplib-dev libssl-dev
  # tests
  googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth dbus dbus-x11 gnome-keyring openssl
  # the window's tests on a virtual display: OpenGL through Mesa's software rasteriser
  libgl1-mesa-dri libglx-mesa0 libegl-mesa0
  # the journey test: the accessibility bus and its Python client, the keyring's command line and
  # the notification recorder's D-Bus binding
  at-spi2-core python3-pyatspi gir1.2-atspi-2.0 libsecret-tools python3-dbus python3-gi
  # the first-window benchmark watches its virtual display
  libxcb1-dev
  # fonts: Latin, CJK and the symbol font
  fonts-dejavu-core fonts-noto-cjk fonts-material-design-icons-iconfont
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
