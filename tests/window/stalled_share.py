#!/usr/bin/python3
"""A folder that stops answering, like a dead network share, for the folder scan tests.

Started and stopped as a CTest fixture (Debian's python3-fusepy, run by /usr/bin/python3):

  stalled_share.py start DIR   mounts a read-only FUSE file system on DIR/share, in the background
  stalled_share.py stop DIR    unmounts it and ends the process

The share holds one tree, walked in this order:

  tree/a.flv  tree/b.flv  tree/dead/  tree/z.flv      tree/dead/late.flv

Reading the folder tree/dead first creates DIR/control/entered and then waits for as long as
DIR/control/hold exists, as a folder on a share whose server has gone away. A test creates
hold, scans, sees entered, checks the program, and removes hold at the end. The .flv files hold
a few bytes that are no video. Without FUSE (no /dev/fuse, no fusepy, no right to mount) nothing
is mounted, and the tests that need the share say so and skip. Where FUSE is there, a share that
does not come up (an error in this script, a mount that never appears) fails the start, and with
it the tests that need the share.
"""
import errno, os, stat, subprocess, sys, time

TREE = {"/": ["tree"], "/tree": ["a.flv", "b.flv", "dead", "z.flv"], "/tree/dead": ["late.flv"]}
CONTENT = b"no video here\n"


def serve(mount, control):
    from fusepy import FUSE, FuseOSError, Operations

    class Share(Operations):
        def getattr(self, path, fh=None):
            now = time.time()
            times = dict(st_ctime=now, st_mtime=now, st_atime=now)
            if path in TREE:
                return dict(st_mode=stat.S_IFDIR | 0o755, st_nlink=2, **times)
            folder, name = os.path.split(path)
            if name in TREE.get(folder, ()):
                return dict(st_mode=stat.S_IFREG | 0o644, st_nlink=1, st_size=len(CONTENT), **times)
            raise FuseOSError(errno.ENOENT)

        def readdir(self, path, fh):
            if path not in TREE:
                raise FuseOSError(errno.ENOENT)
            if path == "/tree/dead":
                open(os.path.join(control, "entered"), "w").close()
                while os.path.exists(os.path.join(control, "hold")):
                    time.sleep(0.02)
            return [".", ".."] + TREE[path]

        def read(self, path, size, offset, fh):
            return CONTENT[offset:offset + size]

    FUSE(Share(), mount, foreground=True, nothreads=False, ro=True, allow_other=True)


def fuse_missing():
    """Why this machine cannot mount a FUSE file system, or None when it can."""
    if not os.path.exists("/dev/fuse"):
        return "no /dev/fuse"
    try:
        import fusepy  # noqa: F401
    except ImportError:
        return "no fusepy (python3-fusepy)"
    try:
        os.close(os.open("/dev/fuse", os.O_RDWR))
    except OSError as error:
        return "/dev/fuse cannot be opened: %s" % error.strerror
    return None


def main():
    command, base = sys.argv[1], sys.argv[2]
    mount, control = os.path.join(base, "share"), os.path.join(base, "control")
    pidfile = os.path.join(base, "share.pid")
    if command == "serve":
        serve(mount, control)
    elif command == "start":
        if os.path.ismount(mount):
            subprocess.run(["umount", "-l", mount], check=False)
        os.makedirs(mount, exist_ok=True)
        os.makedirs(control, exist_ok=True)
        for name in ("entered", "hold"):
            if os.path.exists(os.path.join(control, name)):
                os.remove(os.path.join(control, name))
        log = open(os.path.join(base, "share.log"), "w")
        process = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", base],
                                   stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        missing = fuse_missing()
        if missing:
            process.kill()
            print("no stalled share: FUSE is not available here (%s); its tests skip" % missing)
            return
        # A busy machine may take a while to mount; a minute is far beyond any working mount.
        for _ in range(1200):
            if os.path.ismount(mount) or process.poll() is not None:
                break
            time.sleep(0.05)
        if not os.path.ismount(mount):
            process.kill()
            log.close()
            sys.exit("the stalled share did not mount on %s although FUSE is available:\n%s"
                     % (mount, open(os.path.join(base, "share.log")).read()))
        with open(pidfile, "w") as f:
            f.write(str(process.pid))
        print("stalled share mounted on", mount)
    elif command == "stop":
        control_hold = os.path.join(control, "hold")
        if os.path.exists(control_hold):
            os.remove(control_hold)  # lets a reader still waiting go
        if os.path.ismount(mount):
            subprocess.run(["umount", "-l", mount], check=False)
        if os.path.exists(pidfile):
            try:
                os.kill(int(open(pidfile).read()), 15)
            except (ProcessLookupError, ValueError):
                pass
            os.remove(pidfile)
    else:
        sys.exit("usage: stalled_share.py start|stop DIR")


if __name__ == "__main__":
    main()
