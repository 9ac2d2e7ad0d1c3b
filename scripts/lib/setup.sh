# Shared by scripts/run and scripts/test: installs what is missing, quietly when
# everything is there already. Sourced, not run.

SELVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

selvane_apt_packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl-dev qt6-httpserver-dev qt6-websockets-dev
  libssl-dev libcrypt-dev libargon2-dev libzxcvbn-dev zlib1g-dev
  libgtest-dev googletest libbenchmark-dev
  clang-format ccache
  clang-14 libclang-rt-14-dev llvm-14
  chromium
  php-cli
  wine64
  xvfb xauth
  lintian desktop-file-utils appstream file
  strace
  exfat-fuse exfatprogs
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

selvane_install_packages() {
  local missing=()
  local pkg
  for pkg in "${selvane_apt_packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  # Node may come from elsewhere with its own npm; Debian's packages only when absent.
  command -v node >/dev/null 2>&1 || missing+=(nodejs)
  command -v npm >/dev/null 2>&1 || missing+=(npm)
  if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  fi
}

selvane_install_node_packages() {
  local stamp="$SELVANE_ROOT/node_modules/.package-lock.json"
  if [ ! -f "$stamp" ] || [ "$SELVANE_ROOT/package-lock.json" -nt "$stamp" ]; then
    echo "Installing Node packages"
    (cd "$SELVANE_ROOT" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
}

selvane_setup() {
  selvane_install_packages
  selvane_install_node_packages
}

