#!/usr/bin/env bash
# What the browser build and its tests need beyond scripts/install-deps.sh: Debian's emscripten, fonttools
# and sox (the fonts cut down, the sounds compressed), the
# source packages of the libraries (deb-src lines for the configured mirror), tclsh for SQLite's
# amalgamation, Debian's chromium, and playwright-core from npm under build/ (it never downloads a browser).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive

sources=/etc/apt/sources.list.d/frosting-deb-src.sources
if ! grep -rqs '^Types:.*deb-src\|^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    mirror=$(grep -rhs '^URIs:' /etc/apt/sources.list.d/debian.sources | head -1 | awk '{print $2}')
    mirror=${mirror:-http://deb.debian.org/debian}
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: %s\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
        "$mirror" "$suite" "$suite" | "${sudo_cmd[@]}" tee "$sources" >/dev/null
    "${sudo_cmd[@]}" apt-get update -q
fi

# node and npm may come from elsewhere (a nodesource nodejs carries its own npm and conflicts with Debian's).
extra=(emscripten chromium tcl dpkg-dev fonttools sox libsox-fmt-base)
command -v node >/dev/null || extra+=(nodejs)
command -v npm >/dev/null || extra+=(npm)
bash "$ROOT/scripts/install-deps.sh" "${extra[@]}"

tools="$ROOT/build/web-tools"
if [ ! -d "$tools/node_modules/playwright-core" ]; then
    mkdir -p "$tools"
    PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$tools" --no-audit --no-fund --silent playwright-core@1.56.1
fi
