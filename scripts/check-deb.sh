#!/usr/bin/env bash
# Checks a built Debian package the way a distribution would: lintian with no error or warning,
# and its desktop entries and AppStream metainfo with their validators.
#   scripts/check-deb.sh dist/quenderlin_<version>_amd64.deb
set -euo pipefail
deb=${1:?usage: check-deb.sh PACKAGE.deb}
lintian --fail-on error,warning --tag-display-limit 0 "$deb"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$deb" "$tree"
desktop-file-validate "$tree"/usr/share/applications/*.desktop "$tree"/etc/xdg/autostart/*.desktop
appstreamcli validate --no-net --pedantic "$tree"/usr/share/metainfo/*.metainfo.xml
echo "checked $deb: lintian, desktop-file-validate, appstreamcli"
