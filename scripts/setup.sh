# Shared by run.sh and test.sh: install the Debian packages that are missing
# (and nothing else, so a warm machine never waits for apt), then configure
# and build. Meant to be sourced.

build_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-svg-dev qt6-multimedia-dev qt6-image-formats-plugins libgl-dev
  libicu-dev libasio-dev libsecret-1-dev libxcb1-dev libxcb-keysyms1-dev libatspi2.0-dev
  libpocketsphinx-dev libsphinxbase-dev pocketsphinx-en-us libheif-dev
  fonts-dejavu-core fonts-noto-color-emoji
)
# The fuzzers' compiler (clang-14 with libFuzzer and the sanitizers): the
# tests build every fuzzer, so that none stops building unseen.
fuzz_packages=(clang-14 libclang-rt-14-dev)
test_packages=(
  xvfb xauth xdotool x11-utils openbox xclip pulseaudio espeak-ng sox curl python3
  dbus gnome-keyring gcr libheif-examples xcompmgr desktop-file-utils qt6-base-private-dev
  orca speech-dispatcher speech-dispatcher-espeak-ng at-spi2-core python3-pyatspi
  "${fuzz_packages[@]}"
)
# What only the benchmarks link (kesu_appbench drives and watches X).
bench_packages=(libxcb-xtest0-dev libxcb-damage0-dev)
# For the commands run by hand: the Fetch benchmarks.
check_packages=(wrk)

ensure_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Run this script as root, or install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build_kesu DIR TYPE [CMAKE-ARGS...]
build_kesu() {
  local dir=$1 type=$2
  shift 2
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "$@" >/dev/null
  cmake --build "$dir" --parallel "$(nproc)"
}
