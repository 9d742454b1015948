#!/usr/bin/env bash
# Pastes a large file, and then a tree of 10,000 small files in 100 folders, onto an image
# of each file system mounted through a loop device; the moment the paste program says it
# is done, the file system is cut off as a power cut would leave it, mounted again (its
# journal replayed) and every pasted file compared with its source.
#
#   power_cut.sh PASTE_PROGRAM [FILE_SYSTEM...]   (ext4 xfs btrfs unless told)
#
# The cut: the shutdown call of XFS and ext4 without a flush of the log (what the file
# system had not yet written to the device is lost); where a file system has no such call
# (btrfs on many kernels), the image is copied as it stands on the device while still
# mounted, and that copy is mounted. The journals' commit interval is long, so that no
# timed commit makes up for a missing flush.
#
# Needs root, loop devices and each file system's tools; exits 77 (skipped), saying why,
# when none of the file systems can be mounted here.
set -euo pipefail

paste=$1
shift
systems=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(ext4 xfs btrfs)

skip() {
    echo "SKIP: $*"
    exit 77
}
[ "$(id -u)" -eq 0 ] || skip "mounting an image needs root"
[ -e /dev/loop-control ] || skip "no loop devices (/dev/loop-control is missing)"
for tool in losetup mount umount python3 diff; do
    command -v "$tool" >/dev/null || skip "$tool is missing"
done

work=$(mktemp -d)
mountPoint=$work/mount
mkdir -p "$mountPoint" "$work/data"
remountLoop=
cleanup() {
    if mountpoint -q "$mountPoint"; then umount "$mountPoint" || umount -l "$mountPoint"; fi
    if [ -n "$remountLoop" ]; then losetup -d "$remountLoop" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# The sources, from random bytes: one file of 48 MB, and the tree.
python3 - "$work/source" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(59)
os.makedirs(root)
with open(os.path.join(root, "large.bin"), "wb") as f:
    f.write(os.urandom(48 * 1000 * 1000))
tree = os.path.join(root, "tree")
pool = os.urandom(16 * 1024)
for folder in range(100):
    path = os.path.join(tree, "folder%03d" % folder)
    os.makedirs(path)
    for i in range(100):
        start = rng.randrange(0, 1024)
        with open(os.path.join(path, "file%03d.dat" % i), "wb") as f:
            f.write(pool[start:start + rng.randrange(1024, 15 * 1024)])
PY

makeFileSystem() { # TYPE IMAGE
    case $1 in
    ext4) mkfs.ext4 -q -F "$2" ;;
    xfs) mkfs.xfs -q -f "$2" ;;
    btrfs) mkfs.btrfs -q -f "$2" >/dev/null ;;
    esac
}
mountOptions() { # TYPE
    case $1 in
    ext4 | btrfs) echo loop,commit=600 ;;
    *) echo loop ;;
    esac
}
canMount() { # TYPE: empty when it can, else why not
    local maker=mkfs.$1
    if ! grep -qw "$1" /proc/filesystems; then
        echo "the kernel has no $1"
    elif ! command -v "$maker" >/dev/null; then
        echo "$maker is missing (scripts/install-deps installs it)"
    fi
}

# Cuts the mounted file system off as a power cut would; names the image to mount next.
cutPower() { # TYPE IMAGE
    if command -v xfs_io >/dev/null && xfs_io -x -c shutdown "$mountPoint" 2>/dev/null; then
        echo "$2"
    else
        cp --sparse=always "$2" "$2.cut"
        echo "$2.cut"
    fi
}

failed=0
tried=0
for type in "${systems[@]}"; do
    why=$(canMount "$type")
    if [ -n "$why" ]; then
        echo "$type: cannot mount here: $why"
        continue
    fi
    for item in large.bin tree; do
        image=$work/$type.img
        rm -f "$image" "$image.cut"
        truncate -s 1G "$image"
        makeFileSystem "$type" "$image"
        if ! mount -o "$(mountOptions "$type")" "$image" "$mountPoint" 2>"$work/mount.err"; then
            echo "$type: cannot mount here: $(cat "$work/mount.err")"
            continue 2
        fi
        mkdir "$mountPoint/pasted"
        if ! XDG_DATA_HOME=$work/data "$paste" "$work/source/$item" "$mountPoint/pasted"; then
            echo "FAIL $type $item: the paste failed"
            failed=1
            umount "$mountPoint"
            continue
        fi
        after=$(cutPower "$type" "$image")
        umount "$mountPoint"
        # A loop device of its own: mount would otherwise take the one the cut file system
        # still holds while its release is under way, and read the cut file system again.
        remountLoop=$(losetup --find --show "$after")
        # XFS refuses to mount a file system whose identity it still holds, and the cut
        # one may not be gone yet on a busy machine (its release is under way, or another
        # mount namespace still holds it): the copy is mounted without that check.
        remountOptions=$(mountOptions "$type")
        [ "$type" = xfs ] && remountOptions+=,nouuid
        mount -o "$remountOptions" "$remountLoop" "$mountPoint"
        tried=1
        if diff -r "$work/source/$item" "$mountPoint/pasted/$item" >"$work/diff" 2>&1; then
            echo "ok   $type $item: whole after the cut"
        else
            echo "FAIL $type $item: not whole after the cut ($(wc -l <"$work/diff") differences):"
            head -5 "$work/diff"
            failed=1
        fi
        umount "$mountPoint"
        losetup -d "$remountLoop"
        remountLoop=
        rm -f "$image" "$image.cut"
    done
done
[ "$tried" -eq 1 ] || [ "$failed" -eq 1 ] || skip "none of ${systems[*]} can be mounted here"
exit "$failed"
