#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and runs the installed copy's console as a user
# who cannot write its program folder: its data must land in the XDG data folder, --home must
# still win, and a copy in a folder it can write keeps its data beside itself.
# Usage: installed_copy.sh CMAKE BUILD_DIR
set -euo pipefail
cmake=$1
build=$2

# nobody must reach the tree when the test runs as root, whatever TMPDIR is.
if [[ $(id -u) -eq 0 ]]; then work=$(mktemp -d -p /tmp); else work=$(mktemp -d); fi
cleanup() {
  chmod -R u+w "$work" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

DESTDIR="$work/root" "$cmake" --install "$build" --prefix /usr >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install"
}
root="$work/root/usr"
for path in lib/telmir/telmir lib/telmir/basepic.txt lib/telmir/telmir-help.html lib/telmir/Skins/BlueSky/Telmir.png \
  lib/telmir/sound share/applications/telmir.desktop share/icons/hicolor/16x16/apps/telmir.png \
  share/icons/hicolor/256x256/apps/telmir.png share/metainfo/io.telmir.Telmir.metainfo.xml \
  share/man/man1/telmir.1.gz; do
  [[ -e "$root/$path" ]] || fail "$path is not installed"
done
[[ -L "$root/bin/telmir" && "$(readlink -f "$root/bin/telmir")" == "$(readlink -f "$root/lib/telmir/telmir")" ]] ||
  fail "bin/telmir does not lead to lib/telmir/telmir"
if find "$root/lib/telmir" -maxdepth 1 \( -name UserData -o -name telmir.xml -o -name system.log \) | grep -q .; then
  fail "a build folder's own data was installed"
fi

# Root can write any folder, so as root the copies run as nobody; anyone else gets the program
# folder made read-only.
user=()
if [[ $(id -u) -eq 0 ]]; then
  user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
  chmod 755 "$work"
else
  chmod -R a-w "$root/lib/telmir"
fi
home="$work/home"
mkdir -p "$home"
[[ $(id -u) -eq 0 ]] && chown nobody:nogroup "$home"
as_user() { "${user[@]}" "$@"; }
as_user test ! -w "$root/lib/telmir" || fail "the program folder is writable for the test user"

address=127.0.86.$((RANDOM % 200 + 20))
port=$((40000 + RANDOM % 20000))

# Runs a console copy as the test user (as this script's user when as_self is set) that quits at
# once; its output goes to $work/<name>.out.
run() {
  local name=$1 program=$2
  shift 2
  local runner=("${user[@]}")
  [[ -n "${as_self:-}" ]] && runner=()
  printf '/quit\n' | "${runner[@]}" env -i PATH=/usr/bin:/bin HOME="$home" XDG_DATA_HOME="${xdg_data_home-$home/data}" \
    XDG_CONFIG_HOME="$home/config" TMPDIR="$home" LANG=C.UTF-8 \
    timeout 120 "$program" --console --address "$address" --port "$port" "$@" >"$work/$name.out" 2>&1 ||
    {
      cat "$work/$name.out" >&2
      fail "$name: the copy did not quit cleanly"
    }
  grep -q "on $address, port $port" "$work/$name.out" || {
    cat "$work/$name.out" >&2
    fail "$name: the console did not start"
  }
}
# The settings file and the user's folder of a run are in `folder`.
expect_data() {
  local name=$1 folder=$2
  [[ -f "$folder/telmir.xml" ]] || fail "$name: no settings file in $folder"
  [[ -d "$folder/UserData/$address" ]] || fail "$name: no UserData/$address in $folder"
}
expect_nothing_in() {
  local name=$1 folder=$2
  [[ ! -e "$folder/UserData" && ! -e "$folder/telmir.xml" ]] || fail "$name: data in $folder"
}

run installed "$root/bin/telmir"
expect_data installed "$home/data/telmir"
expect_nothing_in installed "$root/lib/telmir"
# The user's data is the user's alone.
open=$(find "$home/data/telmir" \( -type d -o -type f \) -perm /077 -print)
[[ -z "$open" ]] || fail "installed: readable by others: $open"

# A relative XDG_DATA_HOME is invalid and must be ignored.
xdg_data_home=relative/data run relative "$root/bin/telmir"
expect_data relative "$home/.local/share/telmir"

run home "$root/bin/telmir" --home "$home/chosen"
expect_data home "$home/chosen"

# Copies outside an installed tree: one in a folder its user may write behaves as it does in
# the build folder, one in a read-only folder moves its data as the installed copy does.
for copy in writable read-only; do
  as_user mkdir "$home/$copy"
  as_user cp -r "$root/lib/telmir/." "$home/$copy/"
done
as_user chmod -R a-w "$home/read-only"
rm -rf "$home/data"
run writable "$home/writable/telmir"
expect_data writable "$home/writable"
# (without a runtime folder its lock lies there, but none of its data)
expect_nothing_in writable "$home/data/telmir"
run read-only "$home/read-only/telmir"
expect_data read-only "$home/data/telmir"
expect_nothing_in read-only "$home/read-only"

# An installed copy whose folder its user could write (root, or the owner of this tree) still
# leaves the package's folder alone.
rm -rf "$home/data"
chmod -R u+w "$root/lib/telmir"
as_self=1 run installed-writable "$root/bin/telmir"
expect_data installed-writable "$home/data/telmir"
expect_nothing_in installed-writable "$root/lib/telmir"
echo "installed copy: data in the XDG folder, --home wins, only a writable copy outside an installed tree keeps its data beside itself"
