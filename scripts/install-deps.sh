#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the demo need, and
# only when one is missing; apt-get update runs only then.
set -euo pipefail

packages=(
  cmake make g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  sqlite3
  rapidjson-dev libutf8proc-dev libmimalloc-dev libxxhash-dev
  libxml2-utils time
)
if [[ "${SNIPSITE_FUZZ_DEPS:-0}" == 1 ]]; then
  packages+=(clang libclang-rt-14-dev)
fi
# Only the one-machine Slurm cluster of scripts/test-slurm.sh needs these
# (and rclone, with which its tasks publish their sites).
if [[ "${SNIPSITE_SLURM_DEPS:-0}" == 1 ]]; then
  packages+=(slurmctld slurmd slurm-client munge rclone)
fi
# SQLite's amalgamation comes as a registry package through npm, so every
# build needs npm; bring it only when absent. The example project's
# end-to-end test runs the HTML checker (a Java program installed with npm
# below), the publishing test rclone and a local S3 server (npm, below);
# the demo (SNIPSITE_DEMO_DEPS=1) runs no test and needs none of them.
html_checker=1
if [[ "${SNIPSITE_DEMO_DEPS:-0}" == 1 ]]; then html_checker=0; fi
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi
if ((html_checker)) && ! command -v java >/dev/null 2>&1; then packages+=(default-jre-headless); fi
# The publishing test uploads with rclone (scripts/publish.sh uses it too).
if ((html_checker)); then packages+=(rclone); fi
# Only scripts/screenshots.sh needs a browser.
if [[ "${SNIPSITE_SCREENSHOT_DEPS:-0}" == 1 ]]; then
  packages+=(chromium fonts-liberation fonts-dejavu-core)
fi

# The HTML checker, pinned by tools/vnu/package-lock.json. Its install script
# (which would fetch a Java runtime) is not run: the machine's Java serves.
install_node_tools() {
  ((html_checker)) || return 0
  local root
  root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
  if [[ ! -f "$root/tools/vnu/node_modules/vnu-jar/build/dist/vnu.jar" ]]; then
    echo "Installing the HTML checker (npm ci in tools/vnu)"
    # Without it only the example project's end-to-end test fails (and says
    # why); everything else still builds and runs.
    if ! (cd "$root/tools/vnu" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
      echo "Warning: could not install the HTML checker; the example test will fail." >&2
    fi
  fi
  # The local S3 server of the publishing test, pinned by
  # tools/s3rver/package-lock.json.
  if [[ ! -f "$root/tools/s3rver/node_modules/s3rver/bin/s3rver.js" ]]; then
    echo "Installing the S3 test server (npm ci in tools/s3rver)"
    if ! (cd "$root/tools/s3rver" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error); then
      echo "Warning: could not install the S3 test server; the publishing test skips its S3 part." >&2
    fi
  fi
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

# SQLite itself is built from its amalgamation, fetched and checked here.
fetch_sources() {
  "$(dirname "${BASH_SOURCE[0]}")/fetch-sqlite.sh"
}

if ((${#missing[@]} == 0)); then
  install_node_tools
  fetch_sources
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=""
if [[ $(id -u) != 0 ]]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
install_node_tools
fetch_sources
