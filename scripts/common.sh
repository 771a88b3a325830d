# Shared by scripts/run, scripts/test and scripts/fuzz: install what is
# missing, then build. BUILD_DIR may name another build directory (default:
# build/), TOLVI_JOBS the number of parallel build jobs (default: every
# processor).

TOLVI_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${BUILD_DIR:-$TOLVI_ROOT/build}

TOLVI_PACKAGES=(
    cmake g++ make pkg-config
    qtbase5-dev libqt5webkit5-dev qt5keychain-dev
    libjsoncpp-dev zlib1g-dev nettle-dev
    libcpp-httplib-dev libbenchmark-dev
    dbus gnome-keyring
    xvfb trayer xdotool openbox desktop-file-utils libxcb1-dev
    qttranslations5-l10n
)

# What scripts/fuzz needs besides: clang, and its runtimes of libFuzzer and
# the sanitizers.
TOLVI_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# Installs the packages named (by default the build's own) that are missing.
tolvi_install_packages() {
    local wanted=("$@")
    [ ${#wanted[@]} -gt 0 ] || wanted=("${TOLVI_PACKAGES[@]}")
    local missing=()
    local package
    for package in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$package")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    "${sudo[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Extra arguments go to the first configuration of the build directory.
# TOLVI_BUILD_TARGETS, when set, names the only targets to build (and their
# dependencies); otherwise everything is.
TOLVI_BUILD_TARGETS=()
tolvi_build() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S "$TOLVI_ROOT" -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
    fi
    local targets=()
    [ ${#TOLVI_BUILD_TARGETS[@]} -eq 0 ] || targets=(--target "${TOLVI_BUILD_TARGETS[@]}")
    cmake --build "$BUILD_DIR" --parallel "${TOLVI_JOBS:-$(nproc)}" "${targets[@]}"
}
