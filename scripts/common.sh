# Shared by scripts/test and scripts/demo: install what is missing, then build.
# Sourced, not run.

ZRV_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# A step that fails names itself and its line instead of ending the script silently. The
# scripts run with `set -E`, so this also fires inside their functions; a failure inside a
# command substitution is told once, by the line that holds it.
zrv_step_failed() {
    local status="$1" line="$2" command="$3" file="${BASH_SOURCE[1]:-$0}"
    [ "$BASH_SUBSHELL" -eq 0 ] || return 0
    echo "$(basename "$0"): this step failed (status $status) at ${file#"$ZRV_ROOT"/} line $line: $command" >&2
}
trap 'zrv_step_failed $? $LINENO "$BASH_COMMAND"' ERR

# zrv_install_packages [STAMP]: installs the listed packages that are missing. With STAMP (a
# file in a build folder) the query is skipped while neither the list nor the system's package
# database changed since the last query that found every package.
zrv_install_packages() {
    local stamp="${1:-}" wanted installed pkg missing=()
    local -A have=()
    if [ -n "$stamp" ] && [ "$stamp" -nt "$ZRV_ROOT/scripts/packages.txt" ] && [ "$stamp" -nt /var/lib/dpkg/status ]; then
        return 0
    fi
    wanted=$(grep -v '^\s*#' "$ZRV_ROOT/scripts/packages.txt" | grep -v '^\s*$')
    # One query for them all; a package dpkg does not know is simply not listed.
    installed=$(dpkg-query -W -f='${db:Status-Abbrev} ${Package}\n' $wanted 2>/dev/null | awk '$1 == "ii" { print $2 }' || true)
    for pkg in $installed; do
        have[$pkg]=1
    done
    for pkg in $wanted; do
        [ -n "${have[$pkg]:-}" ] || missing+=("$pkg")
    done
    if [ ${#missing[@]} -eq 0 ]; then
        if [ -n "$stamp" ]; then
            mkdir -p "$(dirname "$stamp")" && touch "$stamp"
        fi
        return 0
    fi

    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
            sudo="sudo"
        else
            echo "These packages are missing: ${missing[*]}" >&2
            echo "Install them as root (apt-get install ${missing[*]}) or run this script with sudo." >&2
            return 1
        fi
    fi
    echo "Installing: ${missing[*]}"
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q || return 1
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}" || return 1
}

# zrv_configured BUILD_DIR [-DNAME[:TYPE]=VALUE...]: whether the folder is a Ninja build
# already configured with each of the values, so configuring it again would change nothing
# (the build itself runs CMake again when the project's files change).
zrv_configured() {
    local dir="$1" arg name value
    shift
    [ -f "$dir/build.ninja" ] && [ -f "$dir/CMakeCache.txt" ] || return 1
    for arg in "$@"; do
        case "$arg" in
            -D*=*) ;;
            *) return 1 ;;
        esac
        name="${arg#-D}"
        value="${name#*=}"
        name="${name%%=*}"
        name="${name%%:*}"
        awk -v n="$name" -v v="$value" '
            index($0, n) == 1 {
                rest = substr($0, length(n) + 1)
                if (rest ~ /^(:[A-Za-z]+)?=/) { sub(/^(:[A-Za-z]+)?=/, "", rest); if (rest == v) found = 1 }
            }
            END { exit !found }' "$dir/CMakeCache.txt" || return 1
    done
}

# zrv_build BUILD_DIR [extra cmake args...]
zrv_build() {
    local dir="$1"; shift
    if ! zrv_configured "$dir" "$@"; then
        cmake -S "$ZRV_ROOT" -B "$dir" -G Ninja "$@" || return 1
    fi
    cmake --build "$dir" -j "$(nproc)" || return 1
}
