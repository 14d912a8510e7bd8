# Shared set-up for the scripts in this folder: the Debian packages the tool
# needs, installed only when missing, the build, and the wait for a helper
# process to come up. Sourced, not run.

ZELVORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The compiler cache (when installed) takes paths below the checkout as
# relative to it, so that a second clone of the tree finds what the first
# one compiled.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ZELVORA_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"

# What building the program needs.
ZELVORA_BUILD_PACKAGES=(
  cmake g++ make pkg-config
  # a compiler cache: a repeated build of unchanged sources is a copy
  ccache
  qt6-base-dev libgl-dev libxcb1-dev libcurl4-openssl-dev libpcre2-dev
  libre2-dev
)

# What building and running the program needs (scripts/run).
ZELVORA_RUN_PACKAGES=(
  "${ZELVORA_BUILD_PACKAGES[@]}"
  # Chinese texts of the window render as text, not boxes
  fonts-noto-cjk
  # the toolkit's own texts (context menus) in the user's language
  qt6-translations-l10n
  # a Wayland session runs the window natively
  qt6-wayland
)

# What building and running the unit tests needs (scripts/test --quick).
ZELVORA_UNIT_TEST_PACKAGES=(
  "${ZELVORA_BUILD_PACKAGES[@]}"
  # GoogleTest and the test servers' HTTP library
  libgtest-dev libgmock-dev libcpp-httplib-dev
  # what configuring with the tests asks for besides: the whole-program
  # tests' X11 and XFixes headers, help2man for the manual page
  libx11-dev libxfixes-dev help2man
  # the HTTPS tests' server (the openssl tool); the command-line tests' GBK
  # locale, made with localedef from its sources; the window platform tests
  # start the Wayland platform plugin against a display that does not answer
  openssl locales qt6-wayland
)

# Everything: the program, its tests, benchmarks and package (the other
# scripts). A package in two lists is installed once.
ZELVORA_PACKAGES=(
  "${ZELVORA_RUN_PACKAGES[@]}"
  "${ZELVORA_UNIT_TEST_PACKAGES[@]}"
  git
  # the window tests: a real X server with a window manager
  xvfb xauth openbox xdotool xclip x11-utils
  # whole-program tests on Wayland: a headless compositor and a private
  # session bus with the accessibility bus on it
  weston dbus-daemon dbus-bin at-spi2-core
  # sanitizer build and fuzzing: the default clang and its runtime, whatever
  # version the release has
  clang libclang-rt-dev
  # benchmarks and their comparisons
  libbenchmark-dev python3 curl
  # the Debian package (scripts/package) and its checks: dependencies from
  # the shared libraries, lintian, the desktop entry and AppStream
  # validators
  dpkg-dev file binutils lintian desktop-file-utils appstream
)

# Installs the given Debian packages that are not installed yet; runs
# apt-get update only when something is missing.
install_missing() {
  local missing=() p
  for p in "$@"; do
    dpkg -s "$p" >/dev/null 2>&1 && continue
    [[ " ${missing[*]} " == *" $p "* ]] || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q "${missing[@]}"
}

# Installs what the tests, benchmarks and package need: ZELVORA_PACKAGES,
# then the headers of the weston among them, for the weston module the
# Wayland tests load. Their package is named for weston's major version
# (libweston-10-dev on Debian 12, libweston-14-dev on 13).
install_developer_packages() {
  install_missing "${ZELVORA_PACKAGES[@]}" || return 1
  local version
  version=$(dpkg-query -W -f='${Version}' weston) || return 1
  version=${version#*:}
  install_missing "libweston-${version%%.*}-dev"
}

# wait_for_helper WHAT SECONDS PID CHECK...: waits for WHAT, something the
# helper process PID is to bring about (a socket, a line in its log), by
# running the command CHECK every tenth of a second until it succeeds.
# Returns 0 once it has; 2 at once when PID has ended without it (CHECK has
# a last try then, for a helper that did its part and left); 1 when SECONDS
# passed first. On failure says which on stderr; the caller adds the
# helper's own output, which only it knows where to find.
wait_for_helper() {
  local what=$1 seconds=$2 pid=$3 deadline
  shift 3
  deadline=$((SECONDS + seconds))
  until "$@"; do
    if ! kill -0 "$pid" 2>/dev/null; then
      "$@" && return 0
      echo "gave up waiting for $what: its process ($pid) ended" >&2
      return 2
    fi
    if [ "$SECONDS" -ge "$deadline" ]; then
      echo "gave up waiting for $what: not within $seconds s" >&2
      return 1
    fi
    sleep 0.1
  done
}

# build_tree DIR BUILD_TYPE [TARGET...]: configures and builds into DIR: the
# given targets, or everything. With ZELVORA_DEVELOPER_TOOLS=OFF in the
# environment the tests, benchmarks and package are left out of the build
# (scripts/run); otherwise they are in it.
build_tree() {
  local dir=$1 type=$2
  shift 2
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake -S "$ZELVORA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE="$type" \
    -DZELVORA_DEVELOPER_TOOLS="${ZELVORA_DEVELOPER_TOOLS:-ON}" >/dev/null
  cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
}
