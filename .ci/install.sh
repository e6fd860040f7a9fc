# Sourced by the CI steps: install_packages PACKAGE... installs Debian packages when this run may (as root
# with apt-get, as on a CI machine), and otherwise only names the ones that are missing.
install_packages() {
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    export DEBIAN_FRONTEND=noninteractive
    if [ -z "${ci_apt_updated:-}" ]; then
      apt-get update -qq
      ci_apt_updated=1
    fi
    apt-get install -y --no-install-recommends "$@" >/dev/null
    return
  fi
  local missing=()
  for package in "$@"; do
    dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "not root: cannot install ${missing[*]}; the step may fail without them" >&2
  fi
}
