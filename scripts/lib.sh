# Shared by the scripts: the project's root, and installing what is missing.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc 2>/dev/null || echo 2)"

# Debian packages the build and the tests need, and the format check.
native_packages=(cmake make g++ pkg-config googletest libgtest-dev libbenchmark-dev libsqlite3-dev libmosquitto-dev mosquitto
    python3 python3-paho-mqtt clang-format)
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
    local simulation count upgraded megabytes seconds duration
    # shellcheck disable=SC2086
    if ! simulation="$("${apt[@]}" install -s $missing 2>&1)"; then
        echo "apt-get cannot install $missing:" >&2
        tail -n 30 <<<"$simulation" >&2
        exit 1
    fi
    # The simulation's "Inst" lines: "Inst name [installed version] (...)"
    # for an upgrade, "Inst name (...)" for a new package.
    read -r count upgraded < <(awk '/^Inst / { count++; if ($3 ~ /^\[/) upgraded++ }
        END { print count + 0, upgraded + 0 }' <<<"$simulation")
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
    local services_before previous_exit_trap status=0
    services_before="$(known_services)"
    previous_exit_trap="$(trap -p EXIT)"
    trap allow_service_starts EXIT
    trap 'allow_service_starts; exit 130' INT TERM
    forbid_service_starts
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive logged "$log" "${apt[@]}" install -y -q -o Dpkg::Use-Pty=0 $missing || status=$?
    allow_service_starts
    trap - INT TERM
    eval "${previous_exit_trap:-trap - EXIT}"
    # shellcheck disable=SC2046
    turn_off_services $(comm -13 <(echo "$services_before") <(known_services))
    if [ "$status" -ne 0 ]; then
        apt_failed "$log" "install $missing"
        exit 1
    fi
}

# The machine is left as it was found: a package that ships a service
# (mosquitto, the broker, beside its client library) must not leave it
# running or enabled. While apt installs, a policy-rc.d that answers 101
# ("action forbidden") keeps the packages' scripts from starting any
# service; an earlier policy-rc.d is put back after.
policy_rc=/usr/sbin/policy-rc.d
saved_policy_rc=/usr/sbin/policy-rc.d.tickora-saved
forbid_service_starts() {
    # A saved one left by an interrupted run is the earlier one: keep it.
    if [ -e "$policy_rc" ] && [ ! -e "$saved_policy_rc" ]; then
        mv "$policy_rc" "$saved_policy_rc"
    fi
    printf '#!/bin/sh\n# Tickora'"'"'s scripts install packages: no service starts meanwhile.\nexit 101\n' >"$policy_rc"
    chmod 755 "$policy_rc"
}
allow_service_starts() {
    rm -f "$policy_rc"
    if [ -e "$saved_policy_rc" ]; then
        mv "$saved_policy_rc" "$policy_rc"
    fi
}

# The services the machine has, one unit name a line: systemd's service,
# socket and timer units and the init scripts (which systemd runs as
# NAME.service); templates are left out, they are enabled only per instance.
known_services() {
    {
        find /lib/systemd/system /usr/lib/systemd/system -maxdepth 1 -type f \
            \( -name '*.service' -o -name '*.socket' -o -name '*.timer' \) ! -name '*@*' -printf '%f\n' 2>/dev/null
        find /etc/init.d -maxdepth 1 -type f -printf '%f.service\n' 2>/dev/null
    } | sort -u || true
}

# turn_off_services UNIT...: disables the units the install brought (new
# ones, so none was enabled before), stops them where systemd runs, and
# names them.
turn_off_services() {
    [ $# -gt 0 ] || return 0
    local unit off=()
    for unit in "$@"; do
        if turn_off_service "$unit" >/dev/null 2>&1; then
            off+=("${unit%.service}")
        else
            echo "could not disable the service $unit" >&2
        fi
    done
    [ ${#off[@]} -eq 0 ] || echo "Left disabled and stopped, as they were before: ${off[*]}"
}
turn_off_service() {
    if command -v systemctl; then
        if [ -d /run/systemd/system ]; then systemctl disable --now "$1"; else systemctl disable "$1"; fi
        return
    fi
    # No systemd: the init script's links, and the unit's for a later systemd.
    if [ -e "/etc/init.d/${1%.service}" ]; then update-rc.d "${1%.service}" disable || return; fi
    if command -v deb-systemd-helper; then deb-systemd-helper disable "$1"; fi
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
