# The Debian packages the project needs, by purpose. Sourced by the other scripts.
# shellcheck shell=bash

# Building the program.
BUILD_PACKAGES=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-base-dev-tools
  qt6-multimedia-dev libgl-dev fonts-dejavu-core)
# Running the program: the TLS backend's library and a display's helpers come with Qt;
# Qt Multimedia records from the sound input (through the PulseAudio or PipeWire server).
RUN_PACKAGES=(libssl3 qt6-qpa-plugins libqt6multimedia6)
# Building and running the tests: GoogleTest, the fake services' HTTP library, OpenSSL,
# and the media programs the media tests drive for real.
TEST_PACKAGES=(libgtest-dev libgmock-dev libcpp-httplib-dev libssl-dev openssl ffmpeg)
# Checking the installed menu entry and metainfo.
TEST_PACKAGES+=(desktop-file-utils appstream)
# The fuzzers: clang and clang++ 14 with libFuzzer and the sanitizers' runtimes.
FUZZ_PACKAGES=(clang)
# Benchmarks and the screenshot tooling.
BENCH_PACKAGES=(libbenchmark-dev jq xvfb openbox imagemagick x11-utils)
# Making the Debian package: dpkg-shlibdeps computes its dependencies, and CPack uses file
# to find the programs among the installed files.
PACKAGE_PACKAGES=(dpkg-dev file)

# The locks that apt and dpkg hold while they run (POSIX record locks, listed in /proc/locks).
PACKAGE_LOCKS=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
  /var/cache/apt/archives/lock)
# How long to wait for another installation to finish before trying anyway, in seconds.
PACKAGE_LOCK_WAIT_SECONDS="${PACKAGE_LOCK_WAIT_SECONDS:-300}"

# Prints the first of the package locks that a running process holds; fails when none is
# held. Needs no root: it compares the lock files' inodes with the kernel's list of locks.
held_package_lock() {
  local lock inode
  for lock in "${PACKAGE_LOCKS[@]}"; do
    inode="$(stat -c %i "$lock" 2>/dev/null)" || continue
    if awk -v inode="$inode" '{
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^[0-9a-f]+:[0-9a-f]+:[0-9]+$/) { split($i, id, ":"); if (id[3] == inode) held = 1 }
        }
      } END { exit held ? 0 : 1 }' /proc/locks 2>/dev/null; then
      echo "$lock"
      return 0
    fi
  done
  return 1
}

# Waits while another installation (a software updater, another apt-get) holds the package
# locks, saying so, for at most PACKAGE_LOCK_WAIT_SECONDS; then goes on either way, and
# apt-get reports a lock that is still held.
wait_for_package_locks() {
  local waited=0 lock
  while lock="$(held_package_lock)"; do
    if [ "$waited" -eq 0 ]; then
      echo "Another package installation is running (it holds $lock)." >&2
      echo "Waiting for it to finish, for up to $PACKAGE_LOCK_WAIT_SECONDS seconds..." >&2
    fi
    if [ "$waited" -ge "$PACKAGE_LOCK_WAIT_SECONDS" ]; then
      echo "It still runs after $PACKAGE_LOCK_WAIT_SECONDS seconds; trying anyway." >&2
      return 0
    fi
    sleep 5
    waited=$((waited + 5))
  done
  if [ "$waited" -gt 0 ]; then
    echo "The other installation has finished; going on." >&2
  fi
  return 0
}

# Installs the named packages that are not installed yet; runs apt-get only when needed.
# Another installation under way is waited for instead of failing at once, so the script can
# simply be run again whatever happened.
install_missing_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  if [ "${#missing[@]}" -eq 0 ]; then
    return 0
  fi
  echo "Installing: ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  # apt-get itself also waits for dpkg's lock when another installation takes it between
  # the check and the install.
  local wait_option="DPkg::Lock::Timeout=$PACKAGE_LOCK_WAIT_SECONDS"
  wait_for_package_locks
  $sudo apt-get -o "$wait_option" update -qq
  wait_for_package_locks
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o "$wait_option" install -y -qq \
    --no-install-recommends "${missing[@]}"
}
# The screen-reader check by hand (scripts/accessibility_tree.sh): the accessibility bus
# and its Python client.
ACCESSIBILITY_PACKAGES=(at-spi2-core python3-pyatspi dbus-x11)
# Drawing the architecture picture (scripts/draw-architecture.sh).
DOC_PACKAGES=(graphviz)
