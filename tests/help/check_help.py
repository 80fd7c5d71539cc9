"""Checks the help pages and the compiled korvella.chm.

Usage: check_help.py links|render|chm HELP_DIR CHM_FILE

  links   every page, the contents (.hhc) and the index (.hhk) point only at files of the help
          folder that the project compiles in, and at anchors those pages have; sources are
          ASCII, without scripts or resources from outside; every page is in the contents.
  render  every page loads in headless Chromium and shows its title and its heading.
  chm     korvella.chm lists every file of the project with its size, names the contents,
          the index and the default topic, and gives every file back unchanged (chmls).
"""
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chm_directory import ChmFile  # noqa: E402

failures = []


def fail(message):
    failures.append(message)
    print("FAIL " + message)


class Project:
    """The .hhp project: its [OPTIONS] and its [FILES]."""

    def __init__(self, help_dir):
        self.dir = help_dir
        projects = [n for n in os.listdir(help_dir) if n.endswith(".hhp")]
        if len(projects) != 1:
            raise SystemExit(f"expected one .hhp project in {help_dir}, found {projects}")
        self.options, self.files, section = {}, [], None
        with open(os.path.join(help_dir, projects[0]), encoding="ascii") as f:
            for line in f.read().splitlines():
                line = line.strip()
                if not line or line.startswith(";"):
                    continue
                if line.startswith("["):
                    section = line
                elif section == "[OPTIONS]" and "=" in line:
                    key, value = line.split("=", 1)
                    self.options[key.strip()] = value.strip()
                elif section == "[FILES]":
                    self.files.append(line)
        self.project = projects[0]
        self.contents = self.options["Contents file"]
        self.index = self.options.get("Index file")
        self.default_topic = self.options["Default topic"]
        self.pages = [n for n in self.files if n.endswith(".html")]

    def sitemaps(self):
        return [n for n in (self.contents, self.index) if n]

    def path(self, name):
        return os.path.join(self.dir, name)


class Page(html.parser.HTMLParser):
    """What a page or sitemap refers to, which anchors it has, its title and first heading."""

    def __init__(self, text):
        super().__init__(convert_charrefs=True)
        self.links, self.resources, self.anchors, self.scripts = [], [], set(), 0
        self.title = self.h1 = None
        self.topics = []  # (Name, Local) of each sitemap entry
        self._topic = None
        self._in = None
        self._text = ""
        self.feed(text)
        self.close()

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        for key in ("id", "name"):
            if a.get(key) and tag != "param" and tag != "meta":
                self.anchors.add(a[key])
        if tag == "script":
            self.scripts += 1
        if tag == "a" and a.get("href"):
            self.links.append(a["href"])
        if tag == "link" and a.get("href"):
            self.resources.append(a["href"])
        if tag in ("img", "script", "iframe", "embed", "frame") and a.get("src"):
            self.resources.append(a["src"])
        if tag == "object":
            self._topic = {}
        if tag == "param" and self._topic is not None:
            self._topic[(a.get("name") or "").lower()] = a.get("value") or ""
        if tag in ("title", "h1") and getattr(self, tag) is None:
            self._in, self._text = tag, ""

    def handle_data(self, data):
        if self._in:
            self._text += data

    def handle_endtag(self, tag):
        if tag == "object" and self._topic is not None:
            if "local" in self._topic:  # a sitemap entry of the contents or the index
                self.links.append(self._topic["local"])
                self.topics.append((self._topic.get("name"), self._topic["local"]))
            self._topic = None
        if tag == self._in:
            setattr(self, tag, " ".join(self._text.split()))
            self._in = None


def read_text(path):
    with open(path, "rb") as f:
        data = f.read()
    bad = [i for i, b in enumerate(data) if b > 0x7E or (b < 0x20 and b not in b"\t\r\n")]
    if bad:
        fail(f"{os.path.basename(path)}: byte {data[bad[0]]:#04x} at offset {bad[0]} is not plain ASCII")
    return data.decode("ascii", "replace")


def is_external(url):
    return bool(urllib.parse.urlsplit(url).scheme) or url.startswith("//")


def check_links(project):
    parsed = {}
    for name in project.files:
        if not os.path.isfile(project.path(name)):
            fail(f"{project.project} lists {name}, which is not in the help folder")
    for name in sorted(os.listdir(project.dir)):
        if name.endswith(".html") and name not in project.files:
            fail(f"page {name} is not in {project.project} [FILES], so it is left out of the help")
    for name in project.pages + project.sitemaps():
        parsed[name] = Page(read_text(project.path(name)))
    for name in project.files:
        if name.endswith(".css"):
            css = read_text(project.path(name))
            for url in re.findall(r"url\(\s*['\"]?([^'\")]+)", css):
                parsed.setdefault(name, Page("")).resources.append(url)

    for name, page in parsed.items():
        if page.scripts:
            fail(f"{name}: has a script")
        for url in page.resources:
            if is_external(url):
                fail(f"{name}: loads {url} from outside the help file")
        for url in page.links + page.resources:
            if is_external(url):
                if not re.match(r"(https?|mailto):", url):
                    fail(f"{name}: link {url} is neither a web nor an e-mail address")
                continue
            target, _, fragment = urllib.parse.unquote(url).partition("#")
            target = target or name
            if not os.path.isfile(project.path(target)):
                fail(f"{name}: {url} names no file of the help folder")
            elif target not in project.files:
                fail(f"{name}: {url} names {target}, which the project does not compile in")
            elif fragment and fragment not in parsed.get(target, Page("")).anchors:
                fail(f"{name}: {url} names no anchor of {target}")

    contents = parsed[project.contents]
    in_contents = {u.partition("#")[0] for u in contents.links}
    for page in project.pages:
        if page not in in_contents:
            fail(f"{page} is missing from the contents {project.contents}")
    for title, local in contents.topics:  # the contents name each page by its title
        page = parsed.get(local.partition("#")[0])
        if page and title != page.title:
            fail(f"the contents call {local} {title!r}, its title is {page.title!r}")
    if project.default_topic not in project.pages:
        fail(f"default topic {project.default_topic} is not a page of the project")
    print(f"links: {len(project.pages)} pages, {sum(len(p.links) for p in parsed.values())} links checked")


def render(url, profile):
    env = dict(os.environ, HOME=profile, XDG_CONFIG_HOME=profile, XDG_CACHE_HOME=profile)
    result = subprocess.run(
        [shutil.which("chromium") or "chromium", "--headless", "--no-sandbox", "--disable-gpu",
         "--no-first-run", "--disable-extensions", "--user-data-dir=" + os.path.join(profile, "data"),
         "--dump-dom", url],
        env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    return result.returncode, result.stdout.decode("utf-8", "replace"), result.stderr.decode("utf-8", "replace")


def check_render(project):
    if not shutil.which("chromium"):
        fail("chromium is not installed (tools/setup installs it)")
        return
    with tempfile.TemporaryDirectory(prefix="korvella-help-") as profile:
        for name in project.pages:
            source = Page(read_text(project.path(name)))
            if not source.title or not source.h1:
                fail(f"{name}: has no title or no heading")
                continue
            if source.title != source.h1:
                fail(f"{name}: title {source.title!r} differs from its heading {source.h1!r}")
            url = "file://" + urllib.parse.quote(os.path.abspath(project.path(name)))
            code, dom, err = render(url, profile)
            shown = Page(dom)
            if code != 0 or shown.title != source.title or shown.h1 != source.h1:
                fail(f"{name}: Chromium (exit code {code}) shows title {shown.title!r} and heading "
                     f"{shown.h1!r}\n{err[-2000:]}")
            else:
                print(f"render: {name}: {shown.title}")



def check_chm(project, chm_path):
    if not os.path.isfile(chm_path):
        fail(f"{chm_path} was not built")
        return
    chm = ChmFile(chm_path)
    for name in project.files + project.sitemaps():
        entry = chm.entries.get("/" + name)
        size = os.path.getsize(project.path(name))
        if entry is None:
            fail(f"{name} is missing from {os.path.basename(chm_path)}")
        elif entry[2] != size:
            fail(f"{name} is stored with {entry[2]} bytes, the source has {size}")
    system = chm.system_records()
    for code, what, wanted in ((0, "contents", project.contents), (1, "index", project.index),
                               (2, "default topic", project.default_topic)):
        got = ChmFile.text(system[code]) if code in system else None
        if wanted and got != wanted:
            fail(f"#SYSTEM names {got!r} as the {what}, the project {wanted!r}")
    print(f"chm: {len(chm.entries)} names in the directory")

    # The stored files come back unchanged (chmls decompresses them).
    chmls = shutil.which("chmls")
    if not chmls:
        fail("chmls is not installed (package fp-utils)")
        return
    with tempfile.TemporaryDirectory(prefix="korvella-chm-") as out:
        result = subprocess.run([chmls, "extractall", os.path.abspath(chm_path), out],
                                stdin=subprocess.DEVNULL, capture_output=True, text=True)
        if result.returncode != 0:
            fail(f"chmls cannot extract the chm (exit code {result.returncode}):\n{result.stdout}{result.stderr}")
            return
        for name in project.files + project.sitemaps():
            extracted = os.path.join(out, name)
            with open(project.path(name), "rb") as a:
                want = a.read()
            got = open(extracted, "rb").read() if os.path.isfile(extracted) else None
            if got != want:
                fail(f"{name} does not come back unchanged from the chm")


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("links", "render", "chm"):
        raise SystemExit(__doc__)
    mode, help_dir, chm_path = sys.argv[1:]
    project = Project(help_dir)
    {"links": lambda: check_links(project),
     "render": lambda: check_render(project),
     "chm": lambda: check_chm(project, chm_path)}[mode]()
    print(f"{mode}: {len(failures)} problems")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
