#!/usr/bin/env bash
# Installs every Debian package that the build, the tests and the demo need.
# Idempotent: packages already present are skipped, so a warm machine stays fast.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format git ca-certificates openssl
  libgtest-dev libgmock-dev libbenchmark-dev
  libcurl4-openssl-dev libssl-dev
  nlohmann-json3-dev libpugixml-dev
  libgif-dev libfribidi-dev
  libarchive-dev libzip-dev zipcmp zipmerge ziptool
  libcpp-httplib-dev zlib1g-dev libbrotli-dev
  zip unzip
  nginx-light libarchive-tools curl
  clang-16 libclang-rt-16-dev lld-16
  bindfs
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -y
$SUDO apt-get install -y --no-install-recommends "${missing[@]}"
