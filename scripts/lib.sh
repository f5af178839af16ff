# Shared by the scripts: the project's root, and installing what is missing.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian packages the build and the tests need.
native_packages=(cmake make g++ pkg-config googletest libgtest-dev libbenchmark-dev libsqlite3-dev libmosquitto-dev mosquitto)
# The Windows builds' libraries come from Debian's source packages
# (scripts/windows-libs): dpkg-dev unpacks them, SQLite's build needs tclsh.
windows_packages=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix mingw-w64-tools dpkg-dev tcl)
fuzz_packages=(clang libclang-rt-14-dev)
wine_packages=(wine wine64 libwine-dev)

missing_packages() {
    local package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || echo "$package"
    done
}

# Where the scripts keep the long output: apt's, and each stage of
# scripts/test. With verbose set to 1 (scripts/test --verbose) it is shown
# as it comes as well.
log_folder="$root/build-logs"
verbose=0

# shown_path PATH: PATH relative to the current folder when it lies in it.
shown_path() {
    case "$1" in
        "$PWD"/*) echo "${1#"$PWD"/}" ;;
        *) echo "$1" ;;
    esac
}

# logged LOG COMMAND...: runs COMMAND with its output appended to LOG (and
# shown too when verbose); its exit status is COMMAND's.
logged() {
    local log="$1"
    shift
    mkdir -p "$(dirname "$log")"
    if [ "$verbose" -eq 1 ]; then
        "$@" 2>&1 | tee -a "$log"
        return "${PIPESTATUS[0]}"
    fi
    "$@" >>"$log" 2>&1
}

# Installs the packages that are missing: with apt-get when root, otherwise
# it names them and stops. It says in one line what it installs, how much
# that is and about how long it takes; apt's output goes to
# build-logs/packages.log.
ensure_packages() {
    local missing
    missing="$(missing_packages "$@" | tr '\n' ' ')"
    missing="${missing% }"
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Please install these Debian packages first (as root): $missing" >&2
        echo "  sudo apt-get install $missing" >&2
        exit 1
    fi
    # Another apt or dpkg at work holds the lock: wait for it a while.
    local apt=(apt-get -o DPkg::Lock::Timeout=600) log="$log_folder/packages.log"
    logged "$log" "${apt[@]}" update || { apt_failed "$log" "update the package lists"; exit 1; }
    local count upgraded megabytes seconds duration
    # The simulation's "Inst" lines: "Inst name [installed version] (...)"
    # for an upgrade, "Inst name (...)" for a new package.
    # shellcheck disable=SC2086
    read -r count upgraded < <("${apt[@]}" install -s $missing \
        | awk '/^Inst / { count++; if ($3 ~ /^\[/) upgraded++ } END { print count + 0, upgraded + 0 }')
    # shellcheck disable=SC2086
    megabytes="$("${apt[@]}" install --print-uris -qq $missing | awk '{ bytes += $3 } END { printf "%.0f", bytes / 1e6 }')"
    # Roughly: 10 MB a second to download, 4 packages a second to unpack.
    seconds=$((megabytes / 10 + count / 4))
    duration="under a minute"
    [ "$seconds" -lt 60 ] || duration="about $(((seconds + 30) / 60)) min"
    local packages=packages upgrades=""
    [ "$count" -eq 1 ] && packages=package
    [ "$upgraded" -eq 0 ] || upgrades=" ($upgraded of them newer versions of installed ones)"
    echo "Installing $missing: $count Debian $packages with what they need$upgrades, about $megabytes MB to" \
        "download, $duration; apt's output goes to $(shown_path "$log")"
    # shellcheck disable=SC2086
    if ! DEBIAN_FRONTEND=noninteractive logged "$log" "${apt[@]}" install -y -q -o Dpkg::Use-Pty=0 $missing; then
        apt_failed "$log" "install $missing"
        exit 1
    fi
}

# apt_failed LOG WHAT: says that apt could not do WHAT, with the end of its log.
apt_failed() {
    echo "apt-get could not $2; the last lines of $(shown_path "$1"):" >&2
    tail -n 30 "$1" >&2
}

# configure_and_build <build folder> [cmake options...]
configure_and_build() {
    local folder="$1"
    shift
    # Chained: a caller may run this where a failure does not stop the shell.
    cmake -S "$root" -B "$folder" -DTICKORA_WERROR=ON "$@" >/dev/null && cmake --build "$folder" -j "$jobs"
}

# Wine's 32-bit half, for the 32-bit build, comes from Debian's i386
# architecture.
wine32_packages=(wine32:i386)
ensure_i386_architecture() {
    dpkg --print-foreign-architectures | grep -qx i386 && return 0
    [ "$(id -u)" -eq 0 ] || { echo "Please add Debian's i386 architecture first (as root): sudo dpkg --add-architecture i386" >&2; exit 1; }
    echo "Adding Debian's i386 architecture, for Wine's 32-bit half"
    dpkg --add-architecture i386
}

# The Windows cross builds, 64-bit and 32-bit: the folder of each, and
# building it (the same options wherever it is built, so that a second
# build links nothing).
windows_build_folder() {
    if [ "$1" = 32 ]; then echo "$root/build-windows32"; else echo "$root/build-windows"; fi
}
# The static SQLite and libmosquitto of each Windows build, made by
# scripts/windows-libs: the folder of all, and the one of a build.
windows_libs_root() { echo "$root/build-windows-libs"; }
windows_libs_folder() {
    if [ "$1" = 32 ]; then echo "$(windows_libs_root)/i686"; else echo "$(windows_libs_root)/x86_64"; fi
}
# build_windows 64|32 [cmake options for a first configure...]
build_windows() {
    local bits="$1" toolchain=mingw-w64-x86_64
    shift
    [ "$bits" = 32 ] && toolchain=mingw-w64-i686
    "$root/scripts/windows-libs" "$bits" || return 1
    configure_and_build "$(windows_build_folder "$bits")" -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_TOOLCHAIN_FILE="$root/cmake/$toolchain.cmake" -DTICKORA_WINDOWS_LIBS="$(windows_libs_folder "$bits")" "$@"
}
