# Shared by the CI scripts: source it, then `need PACKAGE...` installs whatever
# of Debian's packages is not installed yet (apt-get update once per run).
need() {
  local missing=() p status
  for p in "$@"; do
    # Read whole before it is looked at: a reader that ends first (grep -q) would
    # fail the pipe under pipefail.
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ $status == *"ok installed"* ]] || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${ZORVA_CI_APT_UPDATED:-}" ]; then
    apt-get update -q
    export ZORVA_CI_APT_UPDATED=1
  fi
  apt-get install -y -q --no-install-recommends "${missing[@]}"
}

jobs=$(nproc)
