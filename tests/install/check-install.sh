#!/usr/bin/env bash
# Installs the build into a temporary prefix and runs the installed programs
# from there: what a package would put on a user's machine.
#   check-install.sh BUILD_DIR PICTURE
set -euo pipefail
build=$1
picture=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
for f in bin/mirel bin/mirel-tool lib/mirel/Arkona.so \
         share/applications/mirel.desktop \
         share/metainfo/io.github.mirel.Mirel.metainfo.xml \
         share/icons/hicolor/scalable/apps/mirel.svg \
         share/icons/hicolor/16x16/apps/mirel.png \
         share/icons/hicolor/256x256/apps/mirel.png \
         share/man/man1/mirel.1 share/man/man1/mirel-tool.1 \
         share/mirel/translations/de.txt share/mirel/translations/zh_CN.txt; do
  [ -e "$prefix/$f" ] || fail "$f not installed"
done

version=$(QT_QPA_PLATFORM=offscreen "$prefix/bin/mirel" --version)
echo "$version" | grep -q '[0-9]\+\.[0-9]\+' || fail "mirel --version printed '$version'"
info=$("$prefix/bin/mirel-tool" info "$picture")
echo "$info" | grep -q '^ImageInfo: 100X68' || fail "mirel-tool info printed '$info'"

# The installed tool finds the installed archive plug-in.
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], "w").write(sys.argv[2], "inside.jpg")' \
  "$prefix/pictures.zip" "$picture"
listing=$("$prefix/bin/mirel-tool" archive ls "$prefix/pictures.zip")
echo "$listing" | grep -q 'inside.jpg' || fail "mirel-tool archive ls printed '$listing'"
[ ! -e "$prefix/bin/Arkona.so" ] || fail "plug-in installed among the programs"

desktop-file-validate "$prefix/share/applications/mirel.desktop" || fail "desktop entry rejected"
grep -q '^MimeType=.*image/jpeg;' "$prefix/share/applications/mirel.desktop" || fail "no JPEG content type"
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$prefix/share/metainfo/io.github.mirel.Mirel.metainfo.xml" || fail "metainfo rejected"
fi
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$prefix/share/man/man1/mirel-tool.1" >/dev/null 2>&1 || fail "man page does not render"
fi
echo "installed tree works"
