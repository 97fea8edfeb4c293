# Shared by scripts/run and scripts/test: installs the Debian packages the
# build needs (only the missing ones) and builds in build/.
set -euo pipefail

MIREL_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
MIREL_BUILD="${MIREL_BUILD:-$MIREL_ROOT/build}"

MIREL_PACKAGES=(
  cmake ninja-build pkg-config g++
  qt6-base-dev qt6-base-dev-tools libgl-dev qt6-image-formats-plugins
  libjpeg62-turbo-dev libturbojpeg0-dev libexiv2-dev libglib2.0-dev libarchive-dev libarchive-tools
  libheif-dev libjxl-dev liblcms2-dev libraw-dev zlib1g-dev libxcb1-dev libheif-examples libavif-bin libjxl-tools heif-thumbnailer
  libgtest-dev libbenchmark-dev
  fonts-dejavu-core fonts-wqy-microhei qt6-translations-l10n shared-mime-info desktop-file-utils
  xvfb xauth imagemagick libjpeg-turbo-progs libimage-exiftool-perl
  openbox wmctrl xdotool
  appstream dpkg-dev file
)

mirel_install_packages() {
  local missing=()
  local pkg
  for pkg in "${MIREL_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$pkg")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# Configures build/ and builds the given targets (all when none are named).
mirel_build() {
  cmake -S "$MIREL_ROOT" -B "$MIREL_BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  local targets=()
  local t
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$MIREL_BUILD" --parallel "$(nproc)" "${targets[@]}"
}
