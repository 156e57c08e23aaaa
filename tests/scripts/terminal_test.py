#!/usr/bin/env python3
"""The terminal front end through pseudo-terminals.

Usage: terminal_test.py BRACKWEN [unittest arguments]

tmux renders the screen for the whole interactive import (the window must stay at the top
while the questions scroll below it); pexpect drives the other cases through the byte stream.
Each test gets a folder with its own ODBC configuration: the SQLite3 driver and a DSN "shop".
"""

import io
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import pexpect

BRACKWEN = os.path.abspath(sys.argv.pop(1)) if len(sys.argv) > 1 else None
ROWS = 2500

SHOP_SQL = f"""
CREATE TABLE flowers (id INTEGER, sepal_length REAL, class TEXT);
CREATE TABLE measures (flower_id INTEGER, weight REAL, class TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {ROWS})
INSERT INTO flowers SELECT i, 4 + (i % 30) / 10.0,
  CASE i % 2 WHEN 0 THEN 'setosa' ELSE 'versicolor' END FROM n;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {ROWS})
INSERT INTO measures SELECT i, 10 + (i % 7) / 4.0, 'm' || i FROM n;
"""

# "class" is in both tables, so the target's column is asked for; "weight" lies in the other
# table, which must then be joined.
NAMES = "class.\nsepal length: continuous.\nweight: continuous.\nclass: setosa, versicolor.\n"

SGR = re.compile(rb"\x1b\[[0-9;]*m")


def find_library(name):
    for root in ("/usr/lib", "/usr/local/lib"):
        for folder, _, files in os.walk(root):
            if name in files:
                return os.path.join(folder, name)
    raise unittest.SkipTest(f"the ODBC driver {name} is not installed")


def sqlite_driver():
    return find_library("libsqlite3odbc.so")


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="brackwen-terminal-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)
        self.data = os.path.join(self.dir, "data")
        os.mkdir(self.data)
        odbc = os.path.join(self.dir, "odbc")
        os.mkdir(odbc)
        self.db = os.path.join(self.data, "shop.db")
        with open(os.path.join(odbc, "odbcinst.ini"), "w") as f:
            f.write(f"[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver={sqlite_driver()}\n")
        with open(os.path.join(odbc, "odbc.ini"), "w") as f:
            f.write(f"[shop]\nDriver=SQLite3\nDatabase={self.db}\nNoCreat=1\nStepAPI=1\n")
        subprocess.run(["sqlite3", self.db], input=SHOP_SQL, text=True, check=True)
        self.names = os.path.join(self.data, "iris.names")
        self.write(self.names, NAMES)
        self.data_file = os.path.join(self.data, "iris.data")
        self.env = {k: v for k, v in os.environ.items()
                    if k not in ("VISUAL", "EDITOR", "NO_COLOR", "DISPLAY", "WAYLAND_DISPLAY")}
        self.env.update(ODBCSYSINI=odbc, ODBCINI=os.path.join(odbc, "odbc.ini"),
                        TERM="xterm", PAGER="cat", LANG="C")

    def write(self, path, text, mode=0o644):
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, mode)

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def spawn(self, args, **env):
        child = pexpect.spawn(BRACKWEN, args, cwd=self.dir, env={**self.env, **env},
                              timeout=30, dimensions=(30, 100))
        self.addCleanup(child.close, force=True)
        return child

    def finish(self, child):
        child.expect(pexpect.EOF)
        child.close()
        return child.exitstatus

    def replay_line(self, text):
        """The command that the import printed to repeat it."""
        lines = [l for l in text.splitlines() if l.startswith(BRACKWEN + " ")]
        self.assertEqual(len(lines), 1, text)
        return lines[0]

    def run_unattended(self, line):
        # From another folder and without a terminal: nothing may be asked.
        return subprocess.run(line, shell=True, cwd="/", env=self.env, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=120)

    def editor(self, script):
        path = os.path.join(self.dir, "editor.sh")
        self.write(path, "#!/bin/sh\n" + script + "\n", 0o755)
        return path


class Tmux:
    """One program in a tmux pane of its own server, and what the pane shows."""

    def __init__(self, test, command, rows=30, columns=100):
        self.socket = f"brackwen-test-{os.getpid()}-{id(self)}"
        self.status = os.path.join(test.dir, "status")
        env = " ".join(f"{k}={shlex.quote(v)}" for k, v in test.env.items() if k.isidentifier())
        # The exit status goes to a file, so that nothing more is written to the screen.
        script = f"cd {shlex.quote(test.dir)} && env -i {env} {command}; echo $? > {self.status}"
        self.tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                  "sh -c " + shlex.quote(script + "; exec sleep 600"))
        test.addCleanup(self.tmux, "kill-server")

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True)

    def screen(self):
        """The pane's rows, wrapped lines joined."""
        return self.tmux("capture-pane", "-p", "-J", "-t", "0").stdout

    def wait_for(self, text, timeout=30):
        deadline = time.time() + timeout
        while time.time() < deadline:
            screen = self.screen()
            if text in screen:
                return screen
            time.sleep(0.1)
        raise AssertionError(f"{text!r} never appeared; the screen:\n{self.screen()}")

    def type(self, line):
        self.tmux("send-keys", "-t", "0", "-l", line)
        self.tmux("send-keys", "-t", "0", "Enter")

    def exit_status(self, timeout=60):
        deadline = time.time() + timeout
        while time.time() < deadline:
            if os.path.exists(self.status):
                with open(self.status) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.1)
        raise AssertionError("the program did not end; the screen:\n" + self.screen())


class WholeImport(Fixture):
    def test_answered_at_the_prompts_then_repeated_unattended(self):
        pane = Tmux(self, shlex.quote(BRACKWEN))
        # No names file given: a path without its extension.
        pane.wait_for("Names file (number or path")
        pane.type("data/iris")
        screen = pane.wait_for("Data source (q to cancel")
        self.assertIn("  1  shop (SQLite3)", screen)
        # A path as the shell sees it, though the import has moved to the names file's folder.
        # (Not the DSN: the driver manager leaks in a library it unloads, which a sanitized
        # build would report.)
        pane.type("data/shop.db")
        screen = pane.wait_for("Number (1-2) or part of a name")
        self.assertIn("Select field [table] for class\nclass = ?  2 of 2\nFilter: \n"
                      "  1  class [flowers]    TEXT\n  2  class [measures]   TEXT\n", screen)
        rows = screen.splitlines()
        self.assertEqual(rows[0], "Brackwen 1.01a   data import utility")
        self.assertEqual(rows[1:5], ["  [x] Step 1: Locate names file",
                                     "  [x] Step 2: Select data source name (DSN)",
                                     "  [>] Step 3: Locate attributes in data source",
                                     "  [ ] Step 4: Read and store data"])
        self.assertEqual(rows[5], "")  # no count before step 4
        pane.type("1")
        screen = pane.wait_for("the key column for measures?\n[Y/n")
        # The list's rows are given back to what was chosen.
        self.assertIn("Select field [table] for class\nclass = ?  1  class [flowers]\n", screen)
        self.assertNotIn("Filter:", screen)
        pane.type("n")
        pane.wait_for("Key for measures?")
        pane.tmux("send-keys", "-t", "0", "-l", "flower")  # narrows the list to one line
        pane.wait_for("Key for measures?  1 of 2\nFilter: flower\n> 1  flower_id [measures]")
        pane.type("")
        pane.wait_for("flower_id = ?")
        pane.type("1")
        pane.wait_for("edit the SQL statement?")
        pane.type("n")
        pane.wait_for("Preview the first 10 records?")
        pane.type("")  # Enter alone: straight to the import
        self.assertEqual(pane.exit_status(), 0, pane.screen())

        screen = pane.screen()
        rows = screen.splitlines()
        # The first questions have scrolled away under the window, which stayed on top.
        self.assertNotIn("Names file (number or path", screen)
        self.assertEqual(rows[0], "Brackwen 1.01a   data import utility")
        self.assertEqual(rows[1:5], ["  [x] Step 1: Locate names file",
                                     "  [x] Step 2: Select data source name (DSN)",
                                     "  [x] Step 3: Locate attributes in data source",
                                     "  [x] Step 4: Read and store data"])
        # capture-pane -J keeps as blanks the cells that an erase cleared after a longer count.
        # The rate runs from the first row: these few rows may all come within a millisecond.
        self.assertRegex(rows[5].rstrip(),
                         rf"^      {ROWS} records(   [0-9]+ records/s)?   0:0[0-9]$")
        self.assertIn(f"Finished!\n{ROWS} records/cases written to iris.data\n", screen)

        first = self.read(self.data_file)
        self.assertEqual(first.count(b"\n"), ROWS)
        self.assertTrue(first.startswith(b"4.1,10.25,versicolor.\n4.2,10.5,setosa.\n"), first[:80])

        line = self.replay_line(screen)
        self.assertEqual(line, " ".join([
            BRACKWEN, "--batch", "--overwrite", "--sqlite", self.db, "--map", "class=flowers.class",
            "--join", "measures.flower_id=flowers.id", self.names]))
        os.rename(self.data_file, self.data_file + ".first")
        result = self.run_unattended(line)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(self.data_file), first)


class Prompts(Fixture):
    def setUp(self):
        super().setUp()
        self.ARGS = ["--sqlite", self.db, "data/iris.names"]

    def test_stop_question_both_ways(self):
        child = self.spawn(self.ARGS)
        child.expect_exact("class = ?")
        child.sendline("q")
        child.expect_exact("No Selection Made")
        child.expect_exact("Would you like to stop now?")
        child.sendline("n")  # no: choose again
        child.expect_exact("Selection Problem")
        child.expect_exact("No selection made -- please try again")
        child.expect_exact("Number (1-2)")
        child.sendline("")  # confirming without a choice
        child.expect_exact("No selection made -- please try again")
        child.sendline("q")
        child.expect_exact("Would you like to stop now?")
        child.sendline("y")
        self.assertEqual(self.finish(child), 1)
        self.assertNotIn(b"Repeat This Import", child.before)

    def test_end_of_input_stops(self):
        child = self.spawn(self.ARGS)
        child.expect_exact("class = ?")
        child.expect_exact("Number (1-2)")
        child.sendeof()
        child.expect_exact("Would you like to stop now?")
        self.assertEqual(self.finish(child), 1)

    def test_help_at_a_prompt(self):
        child = self.spawn(self.ARGS)
        child.expect_exact("Number (1-2)")
        child.sendline("?")
        child.expect_exact("Help: " + os.path.join(os.path.dirname(BRACKWEN), "Brackwen.html"))
        child.expect_exact("Answering at the terminal")
        child.expect_exact("Large results: the drivers' streaming settings")
        child.expect_exact("class = ?")  # the prompt comes back
        child.expect_exact("Number (1-2)")
        child.sendline("q")
        child.expect_exact("Would you like to stop now?")
        child.sendline("y")
        self.assertEqual(self.finish(child), 1)

    def test_help_file_missing(self):
        lonely = os.path.join(self.dir, "bin", "brackwen")
        os.mkdir(os.path.dirname(lonely))
        shutil.copy(BRACKWEN, lonely)
        child = pexpect.spawn(lonely, self.ARGS, cwd=self.dir, env=self.env, timeout=30)
        self.addCleanup(child.close, force=True)
        child.expect_exact("Number (1-2)")
        child.sendline("?")
        child.expect_exact("Problem Opening Help")
        child.expect_exact("Cannot find help file.\r\nPlease search for file Brackwen.html")
        child.expect_exact("Number (1-2)")
        child.sendline("1")
        child.expect_exact("Can class be used as")
        # Ctrl-D once the prompt reads key by key: typed before, the line discipline keeps it.
        child.expect_exact("? for help] ")
        child.sendeof()
        child.expect_exact("Key for measures?")
        self.assertEqual(self.finish(child), 1)

    def test_no_color(self):
        for no_color, coloured in (("", True), ("1", False)):
            child = self.spawn(self.ARGS, NO_COLOR=no_color)
            child.expect_exact("Number (1-2)")
            shown = child.before
            self.assertIn(b"[>] Step 3: Locate attributes in data source", shown)
            self.assertEqual(bool(SGR.search(shown)), coloured, shown)
            if coloured:
                self.assertIn(b"\x1b[1;34m[>] Step 3", shown)
            child.sendline("q")
            child.sendline("y")
            self.assertEqual(self.finish(child), 1)

    def test_interrupt_at_a_prompt(self):
        # Ctrl-C at the terminal, then the signals of a kill and of a closed terminal.
        for how in ("Ctrl-C", signal.SIGTERM, signal.SIGHUP):
            with self.subTest(how=how):
                child = self.spawn(self.ARGS)
                child.expect_exact("Number (1-2)")
                if how == "Ctrl-C":
                    child.sendintr()
                else:
                    child.kill(how)
                child.expect_exact("Import interrupted")
                self.assertEqual(self.finish(child), 1)
                # The terminal scrolls whole again, and no data file was made.
                self.assertIn(b"\x1b[r", child.before)
                self.assertFalse(os.path.exists(self.data_file))

    def test_failed_statement_keeps_the_answers(self):
        child = self.spawn(self.ARGS, VISUAL="",
                           EDITOR=self.editor('echo "SELECT nonsense FROM flowers;" > "$1"'))
        child.expect_exact("Number (1-2)")
        child.sendline("1")
        child.expect_exact("the key column for measures?")
        child.sendline("n")
        child.expect_exact("Key for measures?")
        child.sendline("1")
        child.expect_exact("flower_id = ?")
        child.sendline("1")
        child.expect_exact("edit the SQL statement?")
        child.sendline("y")
        child.expect_exact("Preview the first 10 records?")
        child.sendline("")
        child.expect_exact("ODBC Error")
        child.expect_exact("The statement failed.\r\nEdit it again?\r\n[Y/n")
        child.sendline("n")
        child.expect_exact("Run It Again")
        self.assertEqual(self.finish(child), 1)
        shown = child.before.decode().replace("\r\n", "\n")
        sql = os.path.join(self.data, "iris.edited.sql")
        self.assertIn(b"SELECT nonsense FROM flowers;", self.read(sql))
        line = self.replay_line(shown)
        # The statement runs as it stands, so the answers that built it are not repeated.
        self.assertEqual(line, " ".join([BRACKWEN, "--sqlite", self.db, "--sql", sql, self.names]))
        self.assertFalse(os.path.exists(self.data_file))
        # Corrected in its file, the statement runs with the same answers and nothing asked.
        self.write(sql, 'SELECT "flowers"."sepal_length", "measures"."weight", '
                        '"flowers"."class" FROM "flowers", "measures" '
                        'WHERE "measures"."flower_id" = "flowers"."id";\n')
        result = self.run_unattended(line)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(self.data_file).count(b"\n"), ROWS)

    def test_standard_error_not_a_terminal(self):
        log = os.path.join(self.dir, "log")
        child = pexpect.spawn("/bin/sh", ["-c", f"exec {shlex.quote(BRACKWEN)} "
                                          f"{' '.join(self.ARGS)} 2>{log}"],
                              cwd=self.dir, env=self.env, timeout=30)
        self.addCleanup(child.close, force=True)
        for answer in ("1", "n", "1", "1", "n", ""):
            time.sleep(0.3)
            child.sendline(answer)
        self.assertEqual(self.finish(child), 0, self.read(log))
        text = self.read(log).decode()
        self.assertNotIn("\x1b", text)
        self.assertTrue(text.startswith("Step 1: Locate names file\nStep 2: Select data source "
                                        "name (DSN)\nStep 3: Locate attributes in data source\n"),
                        text)
        self.assertIn(f"Step 4: Read and store data\n{ROWS} records\nFinished!\n", text)


class LiveQuery(Fixture):
    def test_a_slow_query_shows_its_time_and_an_interrupt_at_once(self):
        self.write(os.path.join(self.data, "slow.sql"),
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 40000000) SELECT count(*), 1.5, 'setosa' FROM n;\n")
        child = self.spawn(["--sqlite", self.db, "--sql", "data/slow.sql", "data/iris.names"],
                           NO_COLOR="1")
        child.expect_exact("Preview the first 10 records?")
        child.sendline("n")
        # The window's count line: the time runs from the moment the statement is sent.
        child.expect_exact("      running query 0:01\x1b[K")
        child.expect_exact("      running query 0:02\x1b[K", timeout=3)
        child.sendintr()
        started = time.time()
        # The statement is cancelled at once, so the run may end before the header redraws.
        seen = child.expect_exact(["   cancelling\u2026".encode(), b"Import interrupted"],
                                  timeout=2)
        self.assertLess(time.time() - started, 1.0)
        if seen == 0:
            child.expect_exact("Import interrupted", timeout=60)
        self.assertEqual(self.finish(child), 1)
        self.assertFalse(os.path.exists(self.data_file))

    def test_a_terminal_without_screen_control_gets_progress_lines(self):
        self.write(os.path.join(self.data, "rows.sql"),
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                   "WHERE i < 50000000) SELECT i, i % 7, 'setosa' FROM n;\n")
        child = self.spawn(["--sqlite", self.db, "--sql", "data/rows.sql", "data/iris.names"],
                           TERM="dumb")
        child.expect_exact("Preview the first 10 records?")
        child.sendline("n")
        child.expect_exact("Step 4: Read and store data\r\nrunning query\r\n")
        child.expect(rb"\r\n[1-9][0-9]* records\r\n", timeout=20)  # long before the end
        child.sendintr()
        child.expect_exact("Import interrupted")
        self.assertEqual(self.finish(child), 1)
        self.assertNotIn(b"\x1b[", child.before)


class Resize(Fixture):
    def test_the_window_is_back_at_the_next_prompt_after_a_resize(self):
        pane = Tmux(self, f"{shlex.quote(BRACKWEN)} --sqlite {shlex.quote(self.db)} data/iris.names")
        pane.wait_for("Number (1-2)")
        pane.tmux("resize-window", "-t", "0", "-x", "60", "-y", "16")
        time.sleep(0.5)
        pane.type("1")
        pane.wait_for("the key column for measures?")
        pane.type("n")
        pane.wait_for("Key for measures?")
        # Row by row as the pane shows them (lines that were wrapped before the resize not joined).
        screen = pane.tmux("capture-pane", "-p", "-t", "0").stdout
        rows = screen.splitlines()
        self.assertEqual(rows[0], "Brackwen 1.01a   data import utility", screen)
        self.assertEqual(rows[3], "  [>] Step 3: Locate attributes in data source", screen)
        self.assertLessEqual(len(rows), 16, screen)
        pane.type("q")
        pane.wait_for("stop now?")
        pane.type("y")
        self.assertEqual(pane.exit_status(), 1)


class Picker(Fixture):
    """The list that narrows as the user types, on a table of 300 columns."""

    def setUp(self):
        super().setUp()
        wide = ", ".join(f"col_{i} INTEGER" for i in range(1, 300)) + ", grade_text TEXT"
        self.wide_db = os.path.join(self.data, "wide.db")
        subprocess.run(["sqlite3", self.wide_db], check=True, text=True, input=(
            "CREATE TABLE extra (weight_kg REAL, note TEXT);\n"
            f"CREATE TABLE wide ({wide});\n"
            "INSERT INTO wide (col_11, col_12, grade_text) VALUES (11, 12, 'low'), (22, 24, 'high');\n"))
        # Neither attribute names a column: each question lists all 302 columns.
        self.write(os.path.join(self.data, "wide.names"),
                   "grade.\nweight: continuous.\ngrade: low, high.\n")
        self.ARGS = ["--sqlite", self.wide_db, "data/wide.names"]

    def test_typing_narrows_arrows_move_enter_picks(self):
        child = self.spawn(self.ARGS, NO_COLOR="1")
        child.expect_exact("grade = ?  302 of 302")
        child.expect_exact("Number (1-302) or part of a name")
        child.send("GRADE")  # the names, capitals or not; not the tables
        child.expect_exact("grade = ?  1 of 302")
        child.expect_exact("> 302  grade_text [wide]   TEXT")
        child.send("\r")
        child.expect_exact("grade = ?  302  grade_text [wide]\r\n")  # what was chosen stays
        # The main table's columns first; nothing highlighted until a key moves or narrows.
        child.expect_exact("weight = ?  302 of 302\x1b[K\r\nFilter: \x1b[K\r\n"
                           "    3  col_1 [wide] ")
        child.send("col_1")
        child.expect_exact("weight = ?  111 of 302")  # col_1, col_10 to col_19, col_100 to col_199
        child.expect_exact(">   3  col_1 [wide]")
        child.send("\x1b[B\x1b[B")  # Down, Down
        child.expect_exact(">  13  col_11 [wide]")
        child.send("\x1b[B\x1b[A")  # Down, Up: back on col_11
        child.expect_exact(">  14  col_12 [wide]")
        child.expect_exact(">  13  col_11 [wide]")
        child.send("\r")
        child.expect_exact("weight = ?  13  col_11 [wide]")
        child.expect_exact("edit the SQL statement?")
        child.sendline("n")
        child.expect_exact("Preview the first 10 records?")
        child.sendline("n")
        self.assertEqual(self.finish(child), 0, child.before)
        self.assertEqual(self.read(os.path.join(self.data, "wide.data")), b"11,low.\n22,high.\n")

    def test_enter_without_a_line_escape_and_typed_numbers(self):
        child = self.spawn(self.ARGS, NO_COLOR="1")
        child.expect_exact("Number (1-302)")
        child.send("\r")  # nothing highlighted: no selection
        child.expect_exact("No selection made -- please try again")
        child.expect_exact("Number (1-302)")
        child.send("zzz\r")  # nothing left to choose
        child.expect_exact("No selection made -- please try again")
        child.expect_exact("Number (1-302)")
        child.send("\x1b")  # Escape goes back: the stop question
        child.expect_exact("Would you like to stop now?")
        child.sendline("n")
        child.expect_exact("Number (1-302)")
        child.send("303")  # out of the list, and in no name
        child.expect_exact("grade = ?  0 of 302")
        child.send("\x7f2\r")  # a line's number, as the numbered list took it
        child.expect_exact("grade = ?  302  grade_text [wide]")
        child.expect_exact("Number (1-302)")
        child.sendintr()
        child.expect_exact("Import interrupted")
        self.assertEqual(self.finish(child), 1)
        self.assertIn(b"\x1b[r", child.before)  # the terminal scrolls whole again

    def test_a_resize_draws_the_window_and_the_list_for_the_new_size(self):
        child = self.spawn(self.ARGS, NO_COLOR="1")
        child.expect_exact("Number (1-302)")
        child.setwinsize(16, 60)
        # The scrolling region of the new height, the window, then the list in what is left.
        child.expect_exact("\x1b[8;16r")
        child.expect_exact("\x1b[1;1HBrackwen 1.01a   data import utility")
        child.expect_exact("\x1b[8;1H\x1b[J")
        child.expect_exact("grade = ?  302 of 302")
        # 16 rows: 7 of the window, 9 for the list, so six of its lines.
        child.expect_exact("Number (1-302) or part of a name, Up/Down to")
        drawn = child.before.decode()
        self.assertEqual(drawn.count(" [extra]"), 2, drawn)
        self.assertEqual(drawn.count(" [wide]"), 4, drawn)
        child.send("grade\r")
        child.expect_exact("grade = ?  302  grade_text [wide]")
        child.sendintr()
        self.assertEqual(self.finish(child), 1)


class LineEditing(Fixture):
    def test_a_typed_answer_is_edited_and_recalled(self):
        child = self.spawn(["data/iris.names"], NO_COLOR="1")
        child.expect_exact("Data source (q to cancel, ? for help): ")
        child.send("data/shopX.db\r")
        child.expect_exact("No such file")
        child.expect_exact("Data source (q to cancel, ? for help): ")
        # Up brings the last answer back; Left three times, Backspace takes the X out.
        child.send("\x1b[A")
        child.expect_exact("data/shopX.db")
        child.send("\x1b[D\x1b[D\x1b[D\x7f\r")
        child.expect_exact("Number (1-2)")  # data/shop.db was opened: its columns are listed
        child.sendintr()
        self.assertEqual(self.finish(child), 1)


class AnswerKeys(Fixture):
    """Enter and Escape at each Yes/No question answer as the answer table says, the same as the
    desktop's default button and Escape (tests/desktop/cases.sh: case_answer_keys)."""

    ENTER, ESCAPE = "\r", "\x1b"
    GIVEN = ["--map", "class=flowers.class", "--join", "measures.flower_id=flowers.id"]

    def ask(self, args, *steps, names="data/iris.names"):
        """Runs the program, answering (text to wait for, keys to send) in turn."""
        child = self.spawn([*args, names], NO_COLOR="1")
        for text, keys in steps:
            child.expect_exact(text)
            child.send(keys)
        return child

    def test_enter_and_escape(self):
        sqlite = ["--sqlite", self.db]
        for key in (self.ENTER, self.ESCAPE):
            name = "Enter" if key == self.ENTER else "Escape"
            with self.subTest(question="data file exists", key=name):
                self.write(self.data_file, "old\n")
                child = self.ask(sqlite, ("Continue?\r\n[y/N", key))  # No: nothing replaced
                self.assertEqual(self.finish(child), 1)
                self.assertEqual(self.read(self.data_file), b"old\n")
                os.remove(self.data_file)
            with self.subTest(question="stop now", key=name):
                child = self.ask(sqlite, ("Number (1-2)", self.ESCAPE),
                                 ("Would you like to stop now?\r\n[y/N", key))  # No: back
                child.expect_exact("No selection made -- please try again")
                child.expect_exact("Number (1-2)")
                child.sendline("q")
                child.expect_exact("stop now?")
                child.sendline("y")
                self.assertEqual(self.finish(child), 1)
            with self.subTest(question="key proposal", key=name):
                child = self.ask(sqlite, ("Number (1-2)", "1\r"),
                                 ("the key column for measures?\r\n[Y/n", key))
                # Enter takes the proposed key; Escape refuses it, and the key is asked for.
                child.expect_exact("edit the SQL statement?" if key == self.ENTER
                                   else "Key for measures?")
                child.sendintr()
                self.assertEqual(self.finish(child), 1)
            with self.subTest(question="see the statement, preview", key=name):
                child = self.ask(sqlite + self.GIVEN,
                                 ("edit the SQL statement?\r\n[y/N", key),
                                 ("Preview the first 10 records?\r\n[y/N", key))
                self.assertEqual(self.finish(child), 0)  # neither editor nor preview: the import
                self.assertIn(f"{ROWS} records/cases written".encode(), child.before)
                os.remove(self.data_file)
            with self.subTest(question="error limit", key=name):
                # No weight is one of the values listed.
                self.write(os.path.join(self.data, "bad.names"),
                           NAMES.replace("weight: continuous", "weight: light, heavy"))
                child = self.ask(sqlite + self.GIVEN, ("edit the SQL statement?", "n\r"),
                                 ("Preview the first", "n\r"),
                                 ("Do you wish to continue?\r\n[y/N", key),
                                 names="data/bad.names")
                child.expect_exact("Import Stopped")  # never goes on past the errors
                self.assertEqual(self.finish(child), 1)
                self.assertFalse(os.path.exists(os.path.join(self.data, "bad.data")))

    def test_giving_up_the_data_source_is_a_cancel(self):
        for how in ("q", "Ctrl-D", "Escape"):
            with self.subTest(how=how):
                child = self.spawn(["data/iris.names"], NO_COLOR="1")
                child.expect_exact("Data source (q to cancel")
                if how == "q":
                    child.sendline("q")
                elif how == "Ctrl-D":
                    child.sendeof()
                else:
                    child.send(self.ESCAPE)
                child.expect_exact("Import cancelled")
                self.assertEqual(self.finish(child), 1)
                self.assertNotIn(b"ODBC Error", child.before)

    def test_keys_with_sequences_stay_out_of_the_answer(self):
        # Left, Home and Delete, then a Backspace that takes back a typed character.
        child = self.ask(["--sqlite", self.db], ("Number (1-2)", "\x1b[D\x1bOH\x1b[3~1x\x7f\r"))
        child.expect_exact("the key column for measures?")
        child.sendintr()
        self.assertEqual(self.finish(child), 1)


class Editor(Fixture):
    def setUp(self):
        super().setUp()
        self.ARGS = ["--sqlite", self.db, "--map", "class=flowers.class",
                     "--join", "measures.flower_id=flowers.id", "data/iris.names"]

    def run_with_editor(self, script):
        child = self.spawn(self.ARGS, EDITOR=self.editor(script), VISUAL="")
        child.expect_exact("edit the SQL statement?")
        child.sendline("y")
        child.expect_exact("Preview the first 10 records?")
        asked = child.before.decode()
        child.sendline("")
        status = self.finish(child)
        return status, asked + child.before.decode()

    def test_saved_edit_runs_and_replays(self):
        status, shown = self.run_with_editor(
            'sed -i \'s/;$/\\n   AND "flowers"."id" <= 3;/\' "$1"')
        self.assertEqual(status, 0, shown)
        self.assertIn("3 records/cases written to iris.data", shown)
        first = self.read(self.data_file)
        self.assertEqual(first, b"4.1,10.25,versicolor.\n4.2,10.5,setosa.\n4.3,10.75,versicolor.\n")
        sql = os.path.join(self.data, "iris.edited.sql")
        self.assertTrue(self.read(sql).endswith(b'"flowers"."id"\n   AND "flowers"."id" <= 3;'))
        line = self.replay_line(shown.replace("\r\n", "\n"))
        self.assertIn(f" --sql {sql} ", line)
        os.remove(self.data_file)
        result = self.run_unattended(line)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(self.data_file), first)

    def test_failed_editor_keeps_the_statement(self):
        status, shown = self.run_with_editor('echo "SELECT nonsense;" > "$1"; exit 1')
        self.assertEqual(status, 0, shown)
        self.assertIn("The editor ended with status 1: nothing was changed.", shown)
        self.assertIn(f"{ROWS} records/cases written to iris.data", shown)
        self.assertNotIn(" --sql ", self.replay_line(shown.replace("\r\n", "\n")))


class Preview(Fixture):
    ARGS = ["--map", "class=flowers.class", "--join", "measures.flower_id=flowers.id",
            "data/iris.names"]

    def test_preview_then_import_or_not(self):
        for go_on in ("n", "y"):
            with self.subTest(go_on=go_on):
                child = self.spawn(["--sqlite", self.db, *self.ARGS], NO_COLOR="1")
                child.expect_exact("edit the SQL statement?")
                child.sendline("n")
                child.expect_exact("Preview the first 10 records?")
                child.sendline("y")
                child.expect_exact("4.1,10.25,versicolor.\r\n4.2,10.5,setosa.\r\n")
                child.expect_exact(f"{ROWS} records/cases read, the first 10 shown on "
                                   "standard output.\r\nNo data file was written.")
                # Ten records and no more.
                self.assertEqual(child.before.count(b"versicolor.\r\n") +
                                 child.before.count(b"setosa.\r\n"), 8, child.before)
                self.assertFalse(os.path.exists(self.data_file))
                child.expect_exact("Go on with the import?")
                if go_on == "y":
                    time.sleep(2.2)  # the time at the prompt is not the import's
                child.sendline(go_on)
                if go_on == "y":
                    child.expect(rf"      {ROWS} records(   [0-9]+ records/s)?   0:00\x1b\[K"
                                 .encode())
                    child.expect_exact("Finished!")
                status = self.finish(child)
                shown = child.before.decode()
                if go_on == "n":
                    self.assertEqual(status, 1, shown)
                    self.assertFalse(os.path.exists(self.data_file))
                else:
                    self.assertEqual(status, 0, shown)
                    self.assertIn(f"{ROWS} records/cases written to iris.data", shown)
                    self.assertEqual(self.read(self.data_file).count(b"\n"), ROWS)
                    # The replay repeats the import, not the preview.
                    self.assertNotIn("--preview", self.replay_line(shown.replace("\r\n", "\n")))


class DraftNames(Fixture):
    def test_asks_for_the_data_source_and_the_table(self):
        child = self.spawn(["--draft-names", "data/drafted"], NO_COLOR="1")
        child.expect_exact("Data source (q to cancel")
        child.sendline("data/shop.db")
        child.expect_exact("Table?  2 of 2\x1b[K\r\nFilter: \x1b[K\r\n  1  flowers\x1b[K\r\n"
                           "  2  measures\x1b[K\r\n")
        child.expect_exact("Number (1-2)")
        child.sendline("1")
        status = self.finish(child)
        shown = child.before.decode().replace("\r\n", "\n")
        self.assertEqual(status, 0, shown)
        self.assertIn("Wrote data/drafted.names: 3 attributes, the target `class'.\n", shown)
        names = self.read(os.path.join(self.data, "drafted.names")).decode()
        self.assertTrue(names.startswith("class.  "), names)
        self.assertIn("\nid:           continuous.  ", names)
        self.assertIn("\nclass:        versicolor, setosa.  ", names)
        # `class' is in the other table too: the import is told which one.
        self.assertIn("\n|   --map class=flowers.class\n", names)
        # The printed import runs with the draft and finds no bad value.
        line = [l.strip() for l in shown.splitlines() if l.startswith("  " + BRACKWEN + " --sqlite")]
        self.assertEqual(len(line), 1, shown)
        result = subprocess.run(line[0] + " --batch", shell=True, cwd=self.dir, env=self.env,
                                stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                timeout=120)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("Error", result.stderr)
        self.assertEqual(self.read(os.path.join(self.data, "drafted.data")).count(b"\n"), ROWS)


class Password(Fixture):
    """A PostgreSQL data source that wants a password, on the server of the test run."""

    PASSWORD_PROMPT = "Password (not shown; Enter alone gives up): "

    def setUp(self):
        super().setUp()
        server = os.environ.get("BRACKWEN_TEST_PG_SERVER")
        if not server:
            if os.environ.get("BRACKWEN_REQUIRE_DATABASES") == "1":
                self.fail("BRACKWEN_TEST_PG_SERVER is not set (scripts/test-env.sh)")
            raise unittest.SkipTest("no PostgreSQL server (BRACKWEN_TEST_PG_SERVER)")
        match = re.search(r"(?:^|;)PWD=([^;]*)", server)
        self.assertIsNotNone(match, server)
        self.password = match.group(1)
        server_without = server[:match.start()] + server[match.end():]
        # The private configuration learns the psqlODBC driver that the string names.
        with open(os.path.join(self.env["ODBCSYSINI"], "odbcinst.ini"), "a") as f:
            f.write(f"\n[PostgreSQL ANSI]\nDriver={find_library('psqlodbca.so')}\n")
        self.database = f"bw_pw_{os.getpid()}_{id(self) % 100000}"
        self.sql(server, f"CREATE DATABASE {self.database}")
        self.addCleanup(self.sql, server, f"DROP DATABASE IF EXISTS {self.database}")
        self.sql(f"{server};Database={self.database}",
                 "CREATE TABLE items (size REAL, class VARCHAR(10))",
                 "INSERT INTO items VALUES (1.5, 'a'), (2.5, 'b')")
        self.connect = f"{server_without};Database={self.database}"
        self.write(os.path.join(self.data, "items.names"),
                   "class.\nsize: continuous.\nclass: a, b.\n")
        self.items = os.path.join(self.data, "items.names")
        self.items_data = os.path.join(self.data, "items.data")
        self.ARGS = ["--connect", self.connect, "data/items.names"]

    def spawn(self, args, **env):
        child = super().spawn(args, **{"NO_COLOR": "1", **env})
        child.logfile_read = self.transcript = io.BytesIO()  # everything the terminal showed
        return child

    def sql(self, connection, *statements):
        result = subprocess.run(["isql", "-b", "-k", connection], input="\n".join(statements) + "\n",
                                env=self.env, capture_output=True, text=True, timeout=60)
        self.assertNotIn("ERROR", result.stdout + result.stderr, statements)

    def test_draft_with_a_typed_password_says_the_line_leaves_it_out(self):
        drafted = os.path.join(self.data, "drafted.names")
        child = self.spawn(["--draft-names", "items", "--connect", self.connect,
                            "data/drafted.names"])
        child.expect_exact(self.PASSWORD_PROMPT)
        child.sendline(self.password)
        status = self.finish(child)
        shown = child.before.decode()
        self.assertEqual(status, 0, shown)
        self.assertTrue(os.path.exists(drafted), shown)
        self.assertIn("The password is left out: set BRACKWEN_PASSWORD before running the line.",
                      shown)
        self.assertNotIn(self.password.encode(), self.transcript.getvalue())

    def test_typed_without_echo_then_replayed_with_the_variable(self):
        child = self.spawn(self.ARGS)
        child.expect_exact(self.PASSWORD_PROMPT)
        self.assertIn(b"Password\r\n", child.before)
        self.assertIn(b"fe_sendauth: no password supplied", child.before)
        child.sendline(self.password)
        child.expect_exact("edit the SQL statement?")
        child.expect_exact("[y/N, ? for help] ")
        child.sendline("n")
        child.expect_exact("n\r\n")  # the echo is back for the next answer
        child.expect_exact("Preview the first 10 records?")
        child.sendline("")
        status = self.finish(child)
        shown = child.before.decode()
        self.assertEqual(status, 0, shown)
        self.assertEqual(self.read(self.items_data), b"1.5,a.\n2.5,b.\n")
        self.assertIn("The password is left out: set BRACKWEN_PASSWORD before running the line.",
                      shown)
        line = self.replay_line(shown.replace("\r\n", "\n"))
        self.assertEqual(line, shlex.join([BRACKWEN, "--batch", "--overwrite", "--connect",
                                           self.connect, self.items]))
        self.assertNotIn(self.password.encode(), self.transcript.getvalue())

        os.remove(self.items_data)
        self.env["BRACKWEN_PASSWORD"] = self.password
        result = self.run_unattended(line)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.read(self.items_data), b"1.5,a.\n2.5,b.\n")

    def test_wrong_password_ends_with_the_drivers_message(self):
        child = self.spawn(self.ARGS)
        child.expect_exact(self.PASSWORD_PROMPT)
        child.sendline("wrong-pw-x")
        child.expect_exact("ODBC Error (State 08001)")
        child.expect_exact('password authentication failed for user "brackwen"')
        self.assertEqual(self.finish(child), 1)
        self.assertNotIn(b"wrong-pw-x", self.transcript.getvalue())

        # Unattended, nothing is asked.
        result = self.run_unattended(
            shlex.join([BRACKWEN, "--overwrite", "--connect", self.connect, self.items]))
        self.assertEqual(result.returncode, 1)
        self.assertIn("An unattended run asks for no password: it takes one from "
                      "BRACKWEN_PASSWORD.\nODBC Error (State 08001)\n", result.stderr)
        self.assertNotIn("Password (", result.stderr)

    def test_interrupt_at_the_prompt_gives_the_echo_back(self):
        # The shell survives the interrupt and shows the terminal's settings afterwards.
        script = 'trap : INT; "$0" "$@"; echo "status $?"; stty -a'
        child = pexpect.spawn("/bin/sh", ["-c", script, BRACKWEN, *self.ARGS], cwd=self.dir,
                              env=self.env, timeout=30, dimensions=(30, 100))
        self.addCleanup(child.close, force=True)
        child.expect_exact(self.PASSWORD_PROMPT)
        child.send("half")
        time.sleep(0.3)
        child.sendintr()
        child.expect(r"status (\d+)")
        self.assertNotEqual(child.match.group(1), b"0")
        child.expect(pexpect.EOF)
        settings = child.before.decode()
        self.assertRegex(settings, r"(^|\s)echo(\s|$)")
        self.assertNotRegex(settings, r"-echo(\s|$)")


if __name__ == "__main__":
    if not BRACKWEN:
        sys.exit(__doc__)
    unittest.main(verbosity=2)
