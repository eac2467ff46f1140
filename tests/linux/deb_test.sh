#!/usr/bin/env bash
# The .deb on this machine: lintian without an error or a warning, its dependencies as
# dpkg-shlibdeps found them, installed with apt, `melodane --version` from the PATH, removed
# again.
#   deb_test.sh MELODANE.deb
set -euo pipefail
deb=$(realpath "$1")
fail() {
    echo "FAIL: $*" >&2
    echo "0 passed, 1 failed"
    exit 1
}
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
apt=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=120 -y -qq)

# lintian's exit code leaves warnings out; every E: or W: line fails.
tags=$( (lintian --info "$deb" 2>&1 || true) | grep -E '^[EW]: ' || true)
[[ -z $tags ]] || fail "lintian: $tags"
echo "ok: lintian: no error, no warning"
for field in "Maintainer:.*<[^@]+@melodane\.org>" "Recommends:.*pipewire-pulse \| pulseaudio"; do
    dpkg-deb -f "$deb" | grep -Eq "^$field" || fail "no $field in: $(dpkg-deb -f "$deb")"
done
echo "ok: the project as maintainer, a sound server recommended"

depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6widgets6 libqt6dbus6 libmpg123 libpulse0 libxcb1 libc6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done
# Qt's translations, which no library links, beside what dpkg-shlibdeps found.
[[ $depends == *qt6-translations-l10n* ]] || fail "Depends lacks Qt's translations: $depends"
echo "ok: Depends from dpkg-shlibdeps and Qt's translations: $depends"

# The package goes into the system: one such test at a time on this machine (a make test of
# another checkout beside this one), each finding the system as the other left it.
exec 9>/tmp/melodane-deb-test.lock
flock -w 600 9 || fail "another deb test kept the machine's package for 10 minutes"
if dpkg-query -W -f='${Status}' melodane 2>/dev/null | grep -q 'install ok installed'; then
    echo "skipped: a melodane package is installed here already; it is left as it is"
    echo "3 passed, 0 failed"
    exit 0
fi
trap '"${apt[@]}" purge melodane >/dev/null 2>&1 || true' EXIT
"${apt[@]}" install --no-install-recommends "$deb" >/dev/null || fail "apt-get install $deb"
version=$(env -i PATH=/usr/bin:/bin melodane --version) || fail "melodane --version failed"
# The package's version is the program's and the Debian revision.
package_version=$(dpkg-deb -f "$deb" Version)
[[ $version == "melodane ${package_version%-*}" ]] || fail "--version said: $version ($package_version)"
[[ -f /usr/share/applications/org.melodane.Melodane.desktop ]] || fail "no desktop file"
echo "ok: installed with apt, $version"

# Started from the menu, without FOLDER: the folder dialog, and nothing beside the program.
config=$(mktemp -d)
"$(dirname "$0")/with-xvfb.sh" bash -c '
    XDG_CONFIG_HOME=$1 melodane >/dev/null 2>&1 &
    pid=$!
    trap "kill $pid 2>/dev/null || true" EXIT
    # Beside the other stages of make test a start can take seconds.
    for i in $(seq 300); do
        xdotool search --onlyvisible --name "选择歌曲文件夹" >/dev/null 2>&1 && exit 0
        sleep 0.1
    done
    exit 1
' dialog "$config" || { rm -rf "$config"; fail "the installed program did not ask for the song folder"; }
rm -rf "$config"
[[ -e /usr/bin/sysmp3.ini ]] && fail "sysmp3.ini written beside the installed program"
echo "ok: started without FOLDER, it asks for the song folder"
"${apt[@]}" purge melodane >/dev/null || fail "apt-get purge melodane"
[[ -e /usr/bin/melodane ]] && fail "/usr/bin/melodane is still there after the removal"
echo "ok: removed again"
echo "6 passed, 0 failed"
