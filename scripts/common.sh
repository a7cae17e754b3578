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

zrv_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$ZRV_ROOT/scripts/packages.txt" | grep -v '^\s*$')
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0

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

# zrv_build BUILD_DIR [extra cmake args...]
zrv_build() {
    local dir="$1"; shift
    cmake -S "$ZRV_ROOT" -B "$dir" -G Ninja "$@" || return 1
    cmake --build "$dir" -j "$(nproc)" || return 1
}
