# Shared by scripts/run, scripts/test and scripts/fuzz: install what is
# missing, then build. BUILD_DIR may name another build directory (default:
# build/), TOLVI_JOBS the number of parallel build jobs (default: every
# processor).

# Sourced by its path, which names its folder.
TOLVI_ROOT=$(cd "${BASH_SOURCE[0]%/*}/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TOLVI_ROOT/build}

TOLVI_PACKAGES=(
    cmake g++ make pkg-config
    qtbase5-dev libqt5webkit5-dev qt5keychain-dev
    libjsoncpp-dev zlib1g-dev nettle-dev
    libcpp-httplib-dev libbenchmark-dev
    dbus gnome-keyring ninja-build
    xvfb trayer xdotool openbox x11-xserver-utils desktop-file-utils libxcb1-dev
    qttranslations5-l10n
)

# What scripts/fuzz needs besides: clang, and its runtimes of libFuzzer and
# the sanitizers.
TOLVI_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Installs the packages named (by default the build's own) that are missing.
# One query answers for all of them. Every run starts with this check: the
# build's own packages are asked about again only once dpkg has changed its
# database (a package installed or removed) or their list has changed since
# the last check found them all.
tolvi_install_packages() {
    local wanted=("$@")
    local checked=
    if [ ${#wanted[@]} -eq 0 ]; then
        wanted=("${TOLVI_PACKAGES[@]}")
        checked=$BUILD_DIR/packages-checked
        tolvi_packages_still_there "$checked" && return 0
    fi
    local -A installed=()
    local status package
    # dpkg-query fails when it knows some of them not at all: they are missing.
    while read -r status package; do
        if [ "$status" = installed ]; then installed[$package]=1; fi
    done < <(dpkg-query -W -f='${db:Status-Status} ${Package}\n' "${wanted[@]}" 2>/dev/null)
    local missing=()
    for package in "${wanted[@]}"; do
        [ -n "${installed[$package]:-}" ] || missing+=("$package")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        local sudo=()
        [ "$(id -u)" -eq 0 ] || sudo=(sudo)
        "${sudo[@]}" apt-get update -qq
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
    fi
    if [ -n "$checked" ] && [ -d "$BUILD_DIR" ]; then
        echo "${TOLVI_PACKAGES[*]}" >"$checked"
    fi
}

# Whether the build's own packages were all there at the check that wrote
# checked, and dpkg has written nothing since: its database is its status
# file and the journal of the changes not yet in it.
tolvi_packages_still_there() {
    local checked=$1 packages=
    [ "$checked" -nt /var/lib/dpkg/status ] && [ "$checked" -nt /var/lib/dpkg/updates ] || return 1
    read -r packages <"$checked" || true
    [ "$packages" = "${TOLVI_PACKAGES[*]}" ]
}

# Extra arguments go to the first configuration of the build directory,
# which builds with Ninja unless CMAKE_GENERATOR names another generator: its
# build with nothing to do runs no command, where a Makefile build runs
# CMake's checks and the moc and uic scanners of every target. A build
# directory keeps the generator it was first configured with; a Ninja one is
# built by ninja itself, which is what cmake --build would start, without
# CMake's own start before it.
# TOLVI_BUILD_TARGETS, when set, names the only targets to build (and their
# dependencies); otherwise everything is. They are built in one call, which
# walks their shared dependencies once.
TOLVI_BUILD_TARGETS=()
tolvi_build() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S "$TOLVI_ROOT" -B "$BUILD_DIR" -G "${CMAKE_GENERATOR:-Ninja}" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    if [ -f "$BUILD_DIR/build.ninja" ]; then
        ninja -C "$BUILD_DIR" -j "${TOLVI_JOBS:-$(nproc)}" "${TOLVI_BUILD_TARGETS[@]}"
        return
    fi
    local targets=()
    [ ${#TOLVI_BUILD_TARGETS[@]} -eq 0 ] || targets=(--target "${TOLVI_BUILD_TARGETS[@]}")
    cmake --build "$BUILD_DIR" --parallel "${TOLVI_JOBS:-$(nproc)}" "${targets[@]}"
}
