# Shared set-up for the scripts in this folder: the Debian packages the tool
# needs, installed only when missing, and the build. Sourced, not run.

ZELVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

ZELVORA_PACKAGES=(
  # build
  cmake g++ make pkg-config git
  # libraries
  qt6-base-dev libgl-dev libcurl4-openssl-dev libpcre2-dev libre2-dev
  # tests: GoogleTest, test servers, a real X server with a window manager
  libgtest-dev libgmock-dev libcpp-httplib-dev openssl
  xvfb xauth openbox xdotool xclip x11-utils
  # whole-program tests: screen pixels and the pointer's cursor (XFixes)
  libx11-dev libxfixes-dev
  # Chinese texts of the window render as text, not boxes
  fonts-noto-cjk
  # sanitizer build and fuzzing: the default clang and its runtime, whatever
  # version the release has
  clang libclang-rt-dev
  # benchmarks and their comparisons
  libbenchmark-dev python3 curl
  # the Debian package (scripts/package) and its checks: dependencies from
  # the shared libraries, the manual page, lintian, the desktop entry and
  # AppStream validators
  dpkg-dev file binutils help2man lintian desktop-file-utils appstream
)

# Installs the given Debian packages that are not installed yet; runs
# apt-get update only when something is missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# build_tree DIR BUILD_TYPE [TARGET...]: configures and builds into DIR: the
# given targets, or everything.
build_tree() {
  local dir=$1 type=$2
  shift 2
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S "$ZELVORA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" >/dev/null
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
