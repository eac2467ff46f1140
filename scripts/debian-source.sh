# Debian source packages for the libraries the Windows program links statically: fetched
# through a private sources list (the machine's own package lists stay as they are), checked
# against the .dsc, unpacked and patched as dpkg-source does for the format 3.0 (quilt).
# Sourced by the scripts that cross-build them:
#   debian_source_fetch PACKAGE DIR     the .dsc and its tarballs into DIR; sets DEBIAN_DSC
#   debian_source_check DSC             every file the .dsc lists, by its SHA-256
#   debian_source_unpack DSC TREE       orig + debian tarballs into TREE, the series applied;
#                                       sets DEBIAN_PATCHES (the names, in order)
# Each returns non-zero with a message on stderr when something is wrong.

# The machine's first Debian entry for its own suite gives the mirror and the key.
debian_source_mirror() {
    local suite uri key
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    read -r uri key < <(
        awk -v suite="$suite" '
            /^[[:space:]]*$/ { if (ok && uri != "") { print uri, key; exit } ok = 0; uri = ""; key = "" }
            /^URIs:/ { uri = $2 }
            /^Signed-By:/ { key = $2 }
            /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) ok = 1 }
            END { if (ok && uri != "") print uri, key }
        ' /etc/apt/sources.list.d/*.sources 2>/dev/null || true)
    if [[ -z ${uri:-} && -f /etc/apt/sources.list ]]; then
        read -r uri < <(awk -v suite="$suite" '$1 == "deb" && $3 == suite { print $2; exit }' \
            /etc/apt/sources.list)
    fi
    [[ -n ${uri:-} ]] || { echo "no Debian entry for $suite in the machine's sources" >&2; return 1; }
    echo "Types: deb-src"
    echo "URIs: $uri"
    echo "Suites: $suite"
    echo "Components: main"
    [[ -z ${key:-} ]] || echo "Signed-By: $key"
}

debian_source_fetch() {
    local package=$1 dir=$2 apt
    apt=$(mktemp -d)
    mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial" "$dir"
    debian_source_mirror >"$apt/parts/$package-src.sources" || { rm -rf "$apt"; return 1; }
    : >"$apt/sources.list"
    local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=$apt/parts"
        -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache")
    if ! apt-get "${opts[@]}" -q update >"$apt/update.log" 2>&1; then
        cat "$apt/update.log" >&2
        rm -rf "$apt"
        return 1
    fi
    # The orig tarball's detached signature is missing from the mirror (404), so apt-get
    # source exits non-zero although the .dsc and the tarballs arrived: what came is checked
    # against the .dsc instead, and the .dsc against the signed index apt just read.
    (cd "$dir" && apt-get "${opts[@]}" -q source --download-only "$package") \
        >"$apt/source.log" 2>&1 || true
    DEBIAN_DSC=$(ls "$dir/${package}"_*.dsc 2>/dev/null | head -1)
    if [[ -z $DEBIAN_DSC ]]; then
        cat "$apt/source.log" >&2
        echo "no $package .dsc" >&2
        rm -rf "$apt"
        return 1
    fi
    local want have
    want=$(find "$apt/lists" -name '*_Sources*' -exec /usr/lib/apt/apt-helper cat-file {} + \
        2>/dev/null | awk -v p="$package" -v f="$(basename "$DEBIAN_DSC")" '
            /^Package:/ { on = ($2 == p) } /^Checksums-Sha256:/ { sums = on; next }
            /^[^ ]/ { sums = 0 } sums && $3 == f && !found { print $1; found = 1 }' || true)
    have=$(sha256sum "$DEBIAN_DSC" | cut -d' ' -f1)
    rm -rf "$apt"
    if [[ -z $want || $want != "$have" ]]; then
        echo "$(basename "$DEBIAN_DSC"): sha256 $have, the signed index says '$want'" >&2
        return 1
    fi
    debian_source_check "$DEBIAN_DSC"
}

# The files of the .dsc's Checksums-Sha256 that are there must match; the orig and the
# debian tarball must be there. Only a signature (.asc) may be missing.
debian_source_check() {
    local dsc=$1 dir sum size name tarballs=0
    dir=$(dirname "$dsc")
    while read -r sum size name; do
        if [[ ! -f $dir/$name ]]; then
            [[ $name == *.asc ]] && continue
            echo "$name, listed in $(basename "$dsc"), is missing" >&2
            return 1
        fi
        local have
        have=$(sha256sum "$dir/$name" | cut -d' ' -f1)
        if [[ $have != "$sum" ]]; then
            echo "$name: sha256 $have, $(basename "$dsc") says $sum" >&2
            return 1
        fi
        [[ $name == *.orig.tar.* || $name == *.debian.tar.* ]] && ((++tarballs))
    done < <(awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 } on && NF == 3' "$dsc")
    if [[ $tarballs -ne 2 ]]; then
        echo "$(basename "$dsc") does not list one orig and one debian tarball" >&2
        return 1
    fi
}

debian_source_files() {  # dsc: the names its Checksums-Sha256 lists, the .asc left out
    awk '/^Checksums-Sha256:/ { on = 1; next } /^[^ ]/ { on = 0 }
         on && NF == 3 && $3 !~ /\.asc$/ { print $3 }' "$1"
}

debian_source_unpack() {
    local dsc=$1 tree=$2 dir format orig debian
    dir=$(dirname "$dsc")
    format=$(awk '/^Format:/ { print $2, $3; exit }' "$dsc")
    if [[ $format != "3.0 (quilt)" ]]; then
        echo "$(basename "$dsc"): format '$format', only 3.0 (quilt) is unpacked here" >&2
        return 1
    fi
    orig=$dir/$(debian_source_files "$dsc" | grep '\.orig\.tar\.')
    debian=$dir/$(debian_source_files "$dsc" | grep '\.debian\.tar\.')
    rm -rf "$tree"
    mkdir -p "$tree"
    # The orig tarball's one top folder, whatever its name, becomes the tree; debian/ replaces
    # any the upstream tarball has.
    tar -xf "$orig" -C "$tree" --strip-components=1 || return 1
    rm -rf "$tree/debian"
    tar -xf "$debian" -C "$tree" || return 1
    DEBIAN_PATCHES=()
    local series=$tree/debian/patches/series line name level
    [[ -f $series ]] || return 0
    # quilt's series: a patch per line, an optional -pN after it, # to the line's end a comment.
    while IFS= read -r line || [[ -n $line ]]; do
        line=${line%%#*}
        read -r name level _ <<<"$line"
        [[ -n $name ]] || continue
        level=${level:--p1}
        if [[ ! $level =~ ^-p[0-9]+$ ]]; then
            echo "debian/patches/series: '$level' after $name is no -pN" >&2
            return 1
        fi
        # As dpkg-source: no fuzz, no patch applied twice, no backup files left.
        if ! (cd "$tree" && patch "$level" --forward --batch --fuzz=0 --no-backup-if-mismatch \
            --remove-empty-files --reject-file=- --quiet -i "debian/patches/$name") >&2; then
            echo "debian/patches/$name does not apply" >&2
            return 1
        fi
        DEBIAN_PATCHES+=("$name")
    done <"$series"
}
