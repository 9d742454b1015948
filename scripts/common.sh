# Shared by scripts/run and scripts/test: the checkout root and ccache settings.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
export CCACHE_BASEDIR="$root"
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/velmora-ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Lets the cache keep objects compiled with a precompiled header (VELMORA_PCH=ON).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# A miss is looked up by the headers the compiler itself lists (-MD, which every build
# here passes) instead of by running the preprocessor first: on an empty cache, as in
# continuous integration, that run cost about 0.7 s of processor time per source, and
# a cache that only has to find what the same headers made before gains nothing from it.
export CCACHE_DEPEND="${CCACHE_DEPEND:-true}"
jobs=${VELMORA_JOBS:-$(nproc)}
