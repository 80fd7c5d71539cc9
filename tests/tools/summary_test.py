#!/usr/bin/env python3
"""The line tools/test ends with (tools/test-summary), over the results of a real CTest run of a
small project with one case of each outcome, run through cmake/run-test as our tests are, and
over result files that stand for a tree whose run broke off.

  summary_test.py WORKDIR
"""
import os
import shutil
import subprocess
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SUMMARY = os.path.join(ROOT, "tools", "test-summary")
WORK = os.path.abspath(sys.argv.pop(1))

PROJECT = f"""cmake_minimum_required(VERSION 3.25)
project(outcomes CXX)
find_package(GTest REQUIRED)
include({ROOT}/cmake/KorvellaTest.cmake)
enable_testing()
korvella_test(outcomes SOURCES {ROOT}/tests/tools/outcomes.cpp)
# A fixture whose setup fails, and a case it blocks.
add_test(NAME fixture_setup COMMAND sh -c "exit 1")
set_tests_properties(fixture_setup PROPERTIES FIXTURES_SETUP broken)
add_test(NAME blocked_by_fixture COMMAND sh -c "exit 0")
set_tests_properties(blocked_by_fixture PROPERTIES FIXTURES_REQUIRED broken)
add_test(NAME missing_executable COMMAND ${{CMAKE_BINARY_DIR}}/no-such-program)
"""


def summarise(results, *trees):
    run = subprocess.run([SUMMARY, results, *trees], capture_output=True, text=True)
    return run.stdout.strip(), run.returncode


def fresh(path):
    shutil.rmtree(path, ignore_errors=True)
    os.makedirs(path)
    return path


class RealCTestRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        source = fresh(os.path.join(WORK, "project"))
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write(PROJECT)
        cls.build = os.path.join(WORK, "build")
        shutil.rmtree(cls.build, ignore_errors=True)
        for command in (["cmake", "-S", source, "-B", cls.build, "-G", "Ninja"],
                        ["cmake", "--build", cls.build]):
            subprocess.run(command, check=True, stdout=subprocess.DEVNULL)

    # One tree's run as tools/test does it: the JUnit file, and a marker when ctest failed.
    def run_tree(self, results, tree, *selection):
        run = subprocess.run(["ctest", "--test-dir", self.build, "--output-junit",
                              os.path.join(results, tree + ".xml"), *selection],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if run.returncode != 0:
            open(os.path.join(results, tree + ".failed"), "w").close()

    def test_every_case_that_did_not_pass_or_skip_cleanly_fails(self):
        # Passed: Passes. Skipped: Skips, DISABLED_NeverRuns. Failed: Fails,
        # SkipsThenExitsNonZero, fixture_setup, blocked_by_fixture, missing_executable.
        results = fresh(os.path.join(WORK, "all"))
        self.run_tree(results, "tree")
        self.assertEqual(summarise(results, "tree"), ("1 passed, 5 failed, 2 skipped", 1))

    def test_clean_skips_are_counted_and_fail_nothing(self):
        results = fresh(os.path.join(WORK, "clean"))
        self.run_tree(results, "tree", "-R", r"^Outcome\.(Passes|Skips)$")
        self.assertEqual(summarise(results, "tree"), ("1 passed, 0 failed, 1 skipped", 0))


class TreesWhoseRunBrokeOff(unittest.TestCase):
    PASSED = '<testsuite><testcase name="a" status="run"/><testcase name="b" status="run"/></testsuite>'

    def test_cases(self):
        cases = [
            # name, files written (name -> text), the summary
            ("no results at all", {}, ("0 passed, 1 failed, 0 skipped", 1)),
            ("a results file that is cut off", {"tree.xml": self.PASSED[:30]},
             ("0 passed, 1 failed, 0 skipped", 1)),
            ("ctest failed though every case passed", {"tree.xml": self.PASSED, "tree.failed": ""},
             ("2 passed, 1 failed, 0 skipped", 1)),
            ("every case passed", {"tree.xml": self.PASSED}, ("2 passed, 0 failed, 0 skipped", 0)),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                results = fresh(os.path.join(WORK, "crafted"))
                for file, text in files.items():
                    with open(os.path.join(results, file), "w") as f:
                        f.write(text)
                self.assertEqual(summarise(results, "tree"), expected)

    def test_trees_add_up(self):
        results = fresh(os.path.join(WORK, "two-trees"))
        with open(os.path.join(results, "one.xml"), "w") as f:
            f.write(self.PASSED)
        self.assertEqual(summarise(results, "one", "two"), ("2 passed, 1 failed, 0 skipped", 1))


if __name__ == "__main__":
    unittest.main(verbosity=2)
