# Shared by the scripts: the project's root, and installing what is missing.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian packages the build and the tests need.
native_packages=(cmake make g++ googletest libgtest-dev libbenchmark-dev)
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools)
fuzz_packages=(clang libclang-rt-14-dev)
wine_packages=(wine wine64 libwine-dev)

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

# Installs the packages that are missing: with apt-get when root, otherwise
# it names them and stops.
ensure_packages() {
    local missing
    missing="$(missing_packages "$@")"
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -eq 0 ]; then
        echo "Installing: $missing"
        apt-get update -qq
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
    else
        echo "Please install these Debian packages first (as root): $missing" >&2
        echo "  sudo apt-get install $missing" >&2
        exit 1
    fi
}

# configure_and_build <build folder> [cmake options...]
configure_and_build() {
    local folder="$1"
    shift
    # Chained: a caller may run this where a failure does not stop the shell.
    cmake -S "$root" -B "$folder" -DTICKORA_WERROR=ON "$@" >/dev/null && cmake --build "$folder" -j "$jobs"
}

# Wine's 32-bit half, for the 32-bit build: Debian's i386 architecture.
ensure_wine32() {
    if ! dpkg --print-foreign-architectures | grep -qx i386; then
        [ "$(id -u)" -eq 0 ] || { echo "Please add Debian's i386 architecture first (as root): sudo dpkg --add-architecture i386" >&2; exit 1; }
        dpkg --add-architecture i386
    fi
    ensure_packages wine32:i386
}

# The Windows cross builds, 64-bit and 32-bit: the folder of each, and
# building it (the same options wherever it is built, so that a second
# build links nothing).
windows_build_folder() {
    if [ "$1" = 32 ]; then echo "$root/build-windows32"; else echo "$root/build-windows"; fi
}
build_windows() {
    local toolchain=mingw-w64-x86_64
    [ "$1" = 32 ] && toolchain=mingw-w64-i686
    configure_and_build "$(windows_build_folder "$1")" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake"
}
