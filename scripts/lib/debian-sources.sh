# Debian's source packages, for the libraries that are built from source
# rather than linked from a binary package. Sourced by the install scripts;
# expects SUDO ("sudo" or empty).

# `apt-get source` needs source entries; adds them for the main archive, beside
# its binary ones (its point releases bring the security fixes too), and
# refreshes the package lists. Returns 1 when they were there already.
enable_debian_sources() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 1
  fi
  echo "adding Debian source entries" >&2
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    awk -v RS= -v ORS='\n\n' '/(^|\n)Types: deb(\n|$)/ && !/security/ { sub(/Types: deb/, "Types: deb-src"); print }' \
      /etc/apt/sources.list.d/debian.sources | $SUDO tee /etc/apt/sources.list.d/tavrine-deb-src.sources >/dev/null
  else
    grep -hE '^deb ' /etc/apt/sources.list | grep -v security | sed 's/^deb /deb-src /' |
      $SUDO tee /etc/apt/sources.list.d/tavrine-deb-src.list >/dev/null
  fi
  $SUDO apt-get update -q >&2
}

# The source package files apt would fetch for the packages given, one a line;
# each names its package and version ("curl_7.88.1-10+deb12u15.dsc", escaped
# as apt prints it). One call for all: each call reads apt's whole index.
debian_source_dsc() {
  apt-get source --print-uris -qq "$@" 2>/dev/null | grep -o "[^/' ]*\.dsc'" | tr -d "'"
}

# Fetches and unpacks a source package (Debian's patches applied) under the
# directory given; prints the unpacked directory.
fetch_debian_source() {  # package, directory
  mkdir -p "$2"
  (cd "$2" && apt-get source -qq "$1" >&2) || { echo "cannot fetch the source of $1" >&2; return 1; }
  find "$2" -mindepth 1 -maxdepth 1 -type d | head -1
}
