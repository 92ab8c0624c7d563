# Sourced by every script that builds (from the clone's top): one compile cache and one job count
# for every build on the machine.
#
# The cache is ccache's own folder outside the clone (~/.cache/ccache, or $XDG_CACHE_HOME/ccache),
# unless CCACHE_DIR names another, so a fresh clone and the CI run after it reuse what any build
# compiled. Paths under the clone's top (CCACHE_BASEDIR) are hashed relative to it and the build
# folder is left out of the hash, so a clone in another folder hits the same entries.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# Parallel jobs: BUILD_JOBS, else one per core this process may use (taskset counts), and no
# more than one per 2 GB of available memory, so a small machine does not run out of it.
if [[ -z ${BUILD_JOBS:-} ]]; then
  BUILD_JOBS=$(nproc)
  mem_jobs=$(awk '/^MemAvailable:/ {print int($2 / 2097152)}' /proc/meminfo 2>/dev/null || echo "$BUILD_JOBS")
  if ((mem_jobs >= 1 && mem_jobs < BUILD_JOBS)); then BUILD_JOBS=$mem_jobs; fi
fi
export BUILD_JOBS
export CMAKE_BUILD_PARALLEL_LEVEL=$BUILD_JOBS

# Ninja's own status line, "[step/total]", with the elapsed time, also when the output is a file.
export NINJA_STATUS=${NINJA_STATUS:-"[%f/%t %es] "}

# Where scripts/install-deps.sh keeps the media client library of the given version; the build
# reads the same folder (TERVALIN_DEPS_DIR, else the user's cache).
livekit_ffi_dir() {
  echo "${TERVALIN_DEPS_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/tervalin-deps}/livekit-ffi-$1"
}
