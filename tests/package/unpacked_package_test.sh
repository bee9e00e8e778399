#!/usr/bin/env bash
# Builds the Debian package, unpacks it into a temporary folder and uses the
# unpacked copy as an installed one: it parses a feed, registers itself with a
# private home, and keeps its data in that home's data folder.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB -B "$work/package" >/dev/null)
deb=$(ls "$work"/package/lanternix_*.deb)
dpkg-deb -x "$deb" "$work/root"
usr=$work/root/usr

for file in bin/lanternix bin/lanternix-cli bin/yfbtool lib/lanternix/YFBUpdate.so \
    lib/lanternix/yfbupdate-runner share/lanternix/installed share/applications/lanternix.desktop \
    share/icons/hicolor/256x256/apps/lanternix.png share/icons/hicolor/16x16/apps/lanternix.png \
    share/man/man1/lanternix-cli.1.gz share/man/man1/yfbtool.1.gz share/doc/lanternix/copyright; do
  [ -e "$usr/$file" ] || fail "the package lacks $file"
done
dpkg-deb -f "$deb" Depends | grep -q libqt6webenginewidgets6 || fail "dependencies were not computed"
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//; s/ .*//')
grep -qx libqt6webenginecore6-bin <<<"$depends" || fail "the browser engine's helper process is not a dependency"
twice=$(sort <<<"$depends" | uniq -d)
[ -z "$twice" ] || fail "Depends names $twice more than once"

parsed=$("$usr/bin/lanternix-cli" parse "$source_dir/tests/fetch/parser/fixtures/rss2_utf8.xml")
grep -q '"title"' <<<"$parsed" || fail "the unpacked lanternix-cli printed no parsed feed"

home=$work/home
mkdir -p "$home"
private_env=(env -i PATH=/usr/bin:/bin HOME="$home")
"${private_env[@]}" "$usr/bin/lanternix" -register || fail "lanternix -register failed"
entry=$home/.local/share/applications/lanternix-rssfeed.desktop
grep -q "Exec=$usr/bin/lanternix -newchannel %u" "$entry" || fail "the rssfeed entry does not start the unpacked program"
[ -f "$home/.config/Tolu/registry.sqlite" ] || fail "no settings store in the private home"

# An installed copy reads its channel list from the user's data folder.
data=$home/.local/share/Tolu/Lanternix
mkdir -p "$data"
printf '<?xml version="1.0" encoding="utf-8" ?>\n<config><tree /></config>\n' >"$data/config.xml"
"${private_env[@]}" "$usr/bin/lanternix-cli" update >"$work/update.out" 2>&1 ||
  fail "update of the data folder failed: $(cat "$work/update.out")"
[ -d "$data/Data" ] || fail "the data files are not kept in the user's data folder"
[ ! -e "$usr/bin/Data" ] || fail "the installed copy wrote beside its program"
echo "unpacked package works as an installed copy"
