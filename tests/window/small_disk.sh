#!/bin/sh
# A folder on a 200 KB file system that fills up, for the full-disk batch test. Started and
# stopped as a CTest fixture:
#
#   small_disk.sh start DIR   mounts a 200 KB tmpfs on DIR/small-disk
#   small_disk.sh stop DIR    unmounts it
#
# Mounting needs root (CI machines run the tests as root). Where it is not allowed the test says
# so and skips; any other failure to mount fails the fixture.
set -u
command=$1
disk=$2/small-disk
case "$command" in
start)
  mkdir -p "$disk" || exit 1
  if mountpoint -q "$disk"; then umount -l "$disk"; fi
  if [ "$(id -u)" -ne 0 ]; then
    echo "no small file system: mounting needs root; the full-disk test skips"
    exit 0
  fi
  if ! error=$(mount -t tmpfs -o size=200k korvella-small-disk "$disk" 2>&1); then
    case "$error" in
    *"ermission denied"* | *"not permitted"* | *"must be superuser"*)
      echo "no small file system: $error; the full-disk test skips"
      exit 0 ;;
    esac
    echo "mounting the small file system failed: $error"
    exit 1
  fi
  echo "small file system mounted on $disk"
  ;;
stop)
  if mountpoint -q "$disk"; then umount -l "$disk"; fi
  ;;
*)
  echo "usage: small_disk.sh start|stop DIR"
  exit 2 ;;
esac
